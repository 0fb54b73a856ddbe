// Fuzz target: the input is a stream of player and file events for the running frame loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/config_check.h"
#include "fuzz/checks/frame_check.h"
#include "fuzz/targets/fuzz_target.h"
#include "platform/sim/sim_host.h"

// The host serves Corvantide.ini and Corvantide.log from memory: an input costs no system call
// for them. The scratch folder stays for the default file's temporary, which the plugin writes
// with the C++ library before the host renames it into its table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  corvantide::sim::useMemoryFiles(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view events(reinterpret_cast<const char*>(data), size);
  const corvantide::fuzz::InScratchFolder scratch;
  corvantide::sim::memoryFiles().clear();  // each input starts with no file from the last one
  corvantide::fuzz::reportProblem(corvantide::fuzz::checkFrameEvents(events));
  corvantide::fuzz::releasePlugin();  // each input frees what it made (see releasePlugin)
  return 0;
}
