#pragma once
// Plays a scenario against the plugin in the simulated host and prints what the game would see.
#include <ostream>
#include <vector>

#include "tools/sim/scenario.h"

namespace corvantide::simtool {

struct Options {
  bool json = false;     // one JSON object per host operation
  bool verbose = false;  // also show polls, key reads, clock reads and player-context queries
};

// Runs `commands` in the current working folder, writing the trace to `out`.
void runScenario(const std::vector<Command>& commands, const Options& options, std::ostream& out);

}  // namespace corvantide::simtool
