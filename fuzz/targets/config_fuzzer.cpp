// Fuzz target: the input is the whole configuration file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/config_check.h"
#include "fuzz/targets/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const corvantide::fuzz::InScratchFolder scratch;
  corvantide::fuzz::reportProblem(corvantide::fuzz::checkConfigurationInput(file));
  // Each input frees what it made: libFuzzer runs an input again under the leak checker when it
  // ends with more blocks allocated than freed.
  corvantide::fuzz::resetPlugin();
  return 0;
}
