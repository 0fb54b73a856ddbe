// Fuzz target: the input is one argument (or hash) text for one number reading, named by
// CORVANTIDE_FUZZ_CHECK at build time (one executable per reading).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks/number_checks.h"
#include "fuzz/targets/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvantide::fuzz::reportProblem(corvantide::fuzz::CORVANTIDE_FUZZ_CHECK(text));
  return 0;
}
