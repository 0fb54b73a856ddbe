#pragma once
// The do-nothing host's clock, for benchmarks that need time to pass (the stamp checks of
// reloadonsave): tickCount answers this value, which only the benchmark moves.
#include <cstdint>

namespace corvantide::bench {

extern std::uint32_t nullHostClock;

}  // namespace corvantide::bench
