// Fuzz target: the input is a whole corvantide-sim scenario.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/scenario_check.h"
#include "fuzz/targets/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvantide::fuzz::reportProblem(corvantide::fuzz::checkScenarioInput(text));
  return 0;
}
