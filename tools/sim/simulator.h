#pragma once
// Plays a scenario against the plugin in the simulated host and prints what the game would see.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/sim/scenario.h"

namespace corvantide::simtool {

struct Options {
  bool json = false;  // one JSON object per host operation
  // also show polls, key reads, clock reads, player-context queries, and what each place of an
  // "&" argument held when its native was called
  bool verbose = false;
};

// Runs `commands` in the current working folder, writing the trace to `out`. Returns why the run
// stopped early, if it did: a write-ini or delete-ini that failed, memory exhausted anywhere in
// the run (the plugin's own failed allocations included: the script is stopped for good), or
// output that cannot be written. The trace up to that point is printed all the same.
std::optional<std::string> runScenario(const std::vector<Command>& commands, const Options& options,
                                       std::ostream& out);

}  // namespace corvantide::simtool
