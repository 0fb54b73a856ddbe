// The script fiber on Windows: a Win32 fiber, the way the script loader runs a script.
#include <new>

#include "platform/sim/fiber.h"
#include "platform/windows/win32.h"

namespace corvantide::sim::fibers {

struct Fiber {
  void (*entry)() = nullptr;
  void* host = nullptr;  // the host thread as a fiber, known from the first switch
  void* fiber = nullptr;
};

namespace {

void CALLBACK trampoline(void* parameter) { static_cast<Fiber*>(parameter)->entry(); }

}  // namespace

Fiber* create(void (*entry)()) {
  auto* f = new Fiber;
  f->entry = entry;
  f->fiber = CreateFiber(stackSize, &trampoline, f);
  if (f->fiber == nullptr) {
    delete f;
    throw std::bad_alloc();
  }
  return f;
}

void switchTo(Fiber* f) {
  // The host thread becomes a fiber once, at the first switch of the first script, and stays one.
  static void* const hostFiber = ConvertThreadToFiber(nullptr);
  if (hostFiber == nullptr) throw std::bad_alloc();
  f->host = hostFiber;
  SwitchToFiber(f->fiber);
}

void switchBack(Fiber* f) { SwitchToFiber(f->host); }

void destroy(Fiber* f) {
  if (f == nullptr) return;
  if (f->fiber != nullptr) DeleteFiber(f->fiber);
  delete f;
}

}  // namespace corvantide::sim::fibers
