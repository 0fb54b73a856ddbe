#pragma once
// The script fiber of the simulated host: a stack of its own that the host switches to once per
// frame and that switches back when the script waits. One implementation per platform, chosen by
// the build: ucontext (fiber_ucontext.cpp) or Win32 fibers (fiber_win32.cpp).
#include <cstddef>

namespace corvantide::sim::fibers {

struct Fiber;  // defined by each implementation

inline constexpr std::size_t stackSize = 1 << 20;

// A fiber that runs `entry` at its first switch. `entry` must never return.
Fiber* create(void (*entry)());
// Host side: runs the fiber until it switches back.
void switchTo(Fiber* fiber);
// Fiber side: back to the host, until the host switches to this fiber again.
void switchBack(Fiber* fiber);
// Frees the fiber, which must not be running. Whatever its stack holds is dropped unwound.
void destroy(Fiber* fiber);

}  // namespace corvantide::sim::fibers
