#pragma once
// Live heap use of the whole test program, counted by replacing the global operator new and
// delete. Link heap_counter.cpp into a test executable of its own to use it.
#include <cstddef>
#include <cstdint>

namespace corvantide::test {

struct HeapUse {
  std::int64_t bytes = 0;   // usable size of every block allocated and not yet freed
  std::int64_t blocks = 0;  // number of those blocks
  bool operator==(const HeapUse&) const = default;
};

HeapUse heapInUse();

// Allocations made through any form of operator new since the program started.
std::size_t allocationCount();

// From now on an allocation that would take the live heap past `bytes` fails as exhausted memory
// does (the new-handler is called, then std::bad_alloc is thrown, or the nothrow forms answer
// null), until clearHeapLimit. Off unless set.
void setHeapLimit(std::int64_t bytes);
// From now on the next `count` allocations are let through (within the heap limit, if one is
// set) and every one after them fails the same way, as when memory is gone for good, until
// clearHeapLimit. Off unless set.
void setAllocationLimit(std::size_t count);
// From now on the next `count` allocations are let through and the one after them fails the
// same way, once: every later one succeeds again (a growth that fails while others around it do
// not). Off unless set; clearHeapLimit lifts it too.
void failOnlyAllocation(std::size_t count);
// Lifts every limit.
void clearHeapLimit();

}  // namespace corvantide::test
