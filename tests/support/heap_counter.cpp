// Replaces the global operator new and delete (all unaligned forms) with counting versions over
// malloc and free. The usable size of each block is counted both ways, so the totals balance
// whatever the allocator rounds up to (the sanitizers' allocators included).
#include "tests/support/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> liveBlocks{0};
std::atomic<std::size_t> allocations{0};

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

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace corvantide::test {

HeapUse heapInUse() { return {liveBytes.load(), liveBlocks.load()}; }
std::size_t allocationCount() { return allocations.load(); }

}  // namespace corvantide::test
