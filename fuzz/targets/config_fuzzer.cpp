// Fuzz target: the input is the whole configuration file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/config_check.h"
#include "fuzz/targets/fuzz_target.h"
#include "platform/sim/sim_host.h"

// The host serves Corvantide.ini and Corvantide.log from memory: an input costs no system call
// for them, and no file of the working folder is touched (a load of a file that is there writes
// only its log), so no scratch folder is needed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  corvantide::sim::useMemoryFiles(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  corvantide::sim::memoryFiles().clear();  // each input starts with no file from the last one
  corvantide::fuzz::reportProblem(corvantide::fuzz::checkConfigurationInput(file));
  corvantide::fuzz::releasePlugin();  // each input frees what it made (see releasePlugin)
  return 0;
}
