// Opening objects for read from two threads at once.
#pragma once

namespace arxhost {

// While one exists, objects of any database may be opened for read, read and closed on
// several threads at once, the same object too (a block record every reference leads
// to). Nothing may write meanwhile (open for write, upgrade, erase, add): the host does
// not check that, the caller keeps its writes until the last one is gone. Without one
// the host counts readers as plain numbers, at no cost to a program that reads on one
// thread.
class ConcurrentReads {
  public:
    ConcurrentReads();
    ~ConcurrentReads();
    ConcurrentReads(const ConcurrentReads&) = delete;
    ConcurrentReads& operator=(const ConcurrentReads&) = delete;
};

}  // namespace arxhost
