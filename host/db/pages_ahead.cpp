#include "db/pages_ahead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace arxhost::db {

void PagesAhead::populate(char* base, std::size_t from, std::size_t to) {
#ifdef MADV_POPULATE_WRITE
    if (unsupported_ || !base) return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (base != base_) {
        base_ = base;
        done_ = 0;
    }
    from = (std::max(from, done_) + page - 1) / page * page;
    to = (to + page - 1) / page * page;
    if (to <= from) return;
    // Older kernels know no such advice: the writer then faults its pages in itself.
    if (::madvise(base + from, to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
        unsupported_ = true;
    done_ = to;
#else
    (void)base, (void)from, (void)to, (void)unsupported_;
#endif
}

}  // namespace arxhost::db
