#pragma once
// Where running out of memory is survived. Only memory running out throws in the plugin (a
// container that gets no block, or one asked for more than it can hold): the places that can go on
// with less (a load that loads nothing, a message that is lost but counted, a frame that is
// dropped) run their work through unlessMemoryRunsOut.
//
// A build whose C++ library has no exceptions (the WebAssembly build of the page) has nothing to
// catch: running out of memory ends the program there, and the page says so. The code is the same.

namespace corvantide {

// Runs `work` and returns what it returns; if memory runs out inside it, runs `recover` instead
// and returns what that returns.
template <class Work, class Recover>
auto unlessMemoryRunsOut(Work&& work, Recover&& recover) -> decltype(work()) {
#if defined(__cpp_exceptions)
  try {
    return work();
  } catch (...) {
    return recover();
  }
#else
  static_cast<void>(recover);
  return work();
#endif
}

}  // namespace corvantide
