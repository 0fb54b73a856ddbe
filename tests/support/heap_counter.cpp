// Replaces the global operator new and delete (all unaligned forms) with counting versions over
// malloc and free. The usable size of each block is counted both ways, so the totals balance
// whatever the allocator rounds up to (the sanitizers' allocators included). An opt-in limit on
// the live heap makes the throwing forms fail as a conforming operator new does when memory runs
// out: the new-handler first, then std::bad_alloc.
#include "tests/support/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> liveBlocks{0};
std::atomic<std::size_t> allocations{0};
std::atomic<std::int64_t> limitBytes{-1};       // -1: no limit
std::atomic<std::int64_t> allocationsLeft{-1};  // -1: no limit
std::atomic<std::int64_t> beforeOneFails{-1};   // -1: none set to fail

bool overLimit(std::size_t size) {
  const auto limit = limitBytes.load();
  if (limit >= 0 && liveBytes.load() + static_cast<std::int64_t>(size) > limit) return true;
  // Counted down to the one that fails, which also turns the mode off (0 becomes -1).
  if (beforeOneFails.load() >= 0 && beforeOneFails.fetch_sub(1) == 0) return true;
  // Counted down only while some are left: once it reaches 0, every later allocation fails.
  auto left = allocationsLeft.load();
  while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
  }
  return left == 0;
}

void* allocate(std::size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) {
    ++allocations;
    liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    ++liveBlocks;
  }
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
  --liveBlocks;
  std::free(block);
}

// As a conforming operator new: the new-handler until it throws or the block is had; the nothrow
// forms answer null where the others throw.
void* allocateOrThrow(std::size_t size) {
  for (;;) {
    if (!overLimit(size))
      if (void* block = allocate(size)) return block;
    // A handler may free memory and return, so the allocation is tried again.
    const auto handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocateOrNull(std::size_t size) noexcept try {
  return allocateOrThrow(size);
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace corvantide::test {

HeapUse heapInUse() { return {liveBytes.load(), liveBlocks.load()}; }
std::size_t allocationCount() { return allocations.load(); }
void setHeapLimit(std::int64_t bytes) { limitBytes = bytes; }
void setAllocationLimit(std::size_t count) { allocationsLeft = static_cast<std::int64_t>(count); }
void failOnlyAllocation(std::size_t count) { beforeOneFails = static_cast<std::int64_t>(count); }
void clearHeapLimit() {
  limitBytes = -1;
  allocationsLeft = -1;
  beforeOneFails = -1;
}

}  // namespace corvantide::test
