// Faults in memory that one thread is about to write, from another thread: the pages are
// made present and writable without their contents changing, so the writer may go on
// beside it. The kernel's zeroing of new pages then falls on the thread with time to spare.
#pragma once

#include <cstddef>

namespace arxhost::db {

class PagesAhead {
  public:
    // Makes [base + from, base + to) present; base starts a mapping of at least `to`
    // bytes, rounded up to whole pages. A new base starts afresh.
    void populate(char* base, std::size_t from, std::size_t to);

  private:
    char* base_ = nullptr;
    std::size_t done_ = 0;  // populated below this offset of base_
    bool unsupported_ = false;
};

}  // namespace arxhost::db
