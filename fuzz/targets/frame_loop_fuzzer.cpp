// Fuzz target: the input is a stream of player and file events for the running frame loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/frame_check.h"
#include "fuzz/targets/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view events(reinterpret_cast<const char*>(data), size);
  const corvantide::fuzz::InScratchFolder scratch;
  corvantide::fuzz::reportProblem(corvantide::fuzz::checkFrameEvents(events));
  return 0;
}
