// The script fiber on POSIX systems: a ucontext with a stack of its own, announced to the
// sanitizers and to valgrind.
#include <ucontext.h>

#include <memory>

#include "platform/sim/fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVANTIDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANTIDE_ASAN 1
#endif
#endif
#ifdef CORVANTIDE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
// Valgrind is told where the fiber's stack is, so a switch to it is not taken for a huge frame.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define CORVANTIDE_VALGRIND 1
#endif

namespace corvantide::sim::fibers {

struct Fiber {
  void (*entry)() = nullptr;
  ucontext_t hostContext{};
  ucontext_t fiberContext{};
  std::unique_ptr<char[]> stack;
  // Sanitizer bookkeeping: each side's fake stack, and the host's stack as last seen from the
  // fiber, which the switch back to the host must name.
  void* hostFakeStack = nullptr;
  void* fiberFakeStack = nullptr;
  const void* hostStackBottom = nullptr;
  std::size_t hostStackSize = 0;
  unsigned valgrindStackId = 0;
};

namespace {

Fiber* starting = nullptr;  // the fiber whose first switch is under way

// The stack of the last fiber destroyed, kept for the next one: a driver that registers a script
// for each of thousands of runs (the frame loop fuzzer) would otherwise have a megabyte mapped,
// faulted in page by page and poisoned and unpoisoned again for every run.
std::unique_ptr<char[]> spareStack;

// A stack for a new fiber: fresh, or the spare one made as a fresh one is. The old fiber's frames
// were abandoned where they stood, their redzones still poisoned; a new fiber starts at the top
// and reads nothing the old one left, but its frames must not land on those marks.
std::unique_ptr<char[]> takeStack() {
  if (!spareStack)
    return std::make_unique_for_overwrite<char[]>(stackSize);  // only touched pages cost
#ifdef CORVANTIDE_ASAN
  __asan_unpoison_memory_region(spareStack.get(), stackSize);
#endif
  return std::move(spareStack);
}

#ifdef CORVANTIDE_ASAN
// AddressSanitizer must be told about every stack switch and the bounds of the stack switched to;
// otherwise it takes the host's stack for an empty one after the first yield, and LeakSanitizer
// then misses everything that only the host's stack refers to.
void beginSwitch(void** fakeStack, const void* bottom, std::size_t size) {
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
}
void endSwitch(void* fakeStack, const void** previousBottom, std::size_t* previousSize) {
  __sanitizer_finish_switch_fiber(fakeStack, previousBottom, previousSize);
}
#else
void beginSwitch(void**, const void*, std::size_t) {}
void endSwitch(void*, const void**, std::size_t*) {}
#endif

void trampoline() {
  auto* f = starting;
  endSwitch(nullptr, &f->hostStackBottom, &f->hostStackSize);
  f->entry();
}

}  // namespace

Fiber* create(void (*entry)()) {
  // Owned until it is whole: a stack that cannot be had must not leak the rest.
  auto owned = std::make_unique<Fiber>();
  auto* f = owned.get();
  f->entry = entry;
  f->stack = takeStack();
#ifdef CORVANTIDE_VALGRIND
  f->valgrindStackId = VALGRIND_STACK_REGISTER(f->stack.get(), f->stack.get() + stackSize);
#endif
  getcontext(&f->fiberContext);
  f->fiberContext.uc_stack.ss_sp = f->stack.get();
  f->fiberContext.uc_stack.ss_size = stackSize;
  f->fiberContext.uc_link = nullptr;
  makecontext(&f->fiberContext, &trampoline, 0);
  // The stack is in the context's registers now, and no switch reads uc_stack again. Left there,
  // it makes AddressSanitizer's swapcontext clear the shadow of the whole stack at every switch to
  // the fiber: a remapping of 128 KB of shadow per host frame, most of a frame's time in the
  // sanitized builds, and it unpoisoned the redzones of the frames suspended on that stack.
  f->fiberContext.uc_stack = {};
  return owned.release();
}

void switchTo(Fiber* f) {
  starting = f;
  beginSwitch(&f->hostFakeStack, f->stack.get(), stackSize);
  swapcontext(&f->hostContext, &f->fiberContext);
  endSwitch(f->hostFakeStack, nullptr, nullptr);
}

void switchBack(Fiber* f) {
  beginSwitch(&f->fiberFakeStack, f->hostStackBottom, f->hostStackSize);
  swapcontext(&f->fiberContext, &f->hostContext);
  endSwitch(f->fiberFakeStack, &f->hostStackBottom, &f->hostStackSize);
}

void destroy(Fiber* f) {
  if (f == nullptr) return;
#ifdef CORVANTIDE_VALGRIND
  VALGRIND_STACK_DEREGISTER(f->valgrindStackId);
#endif
  spareStack = std::move(f->stack);
  delete f;
}

}  // namespace corvantide::sim::fibers
