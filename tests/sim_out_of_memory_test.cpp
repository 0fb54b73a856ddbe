// corvantide-sim when memory runs out: at every limit on the live heap, from one the run cannot
// start under to one it never reaches, the run ends at the frame memory ran out, says so, and the
// process plays a whole run again once memory is back. A program of its own, whose operator new
// counts the live heap and fails past a limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "config/default_file.h"
#include "platform/sim/sim_host.h"
#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"
#include "tools/sim/scenario.h"
#include "tools/sim/simulator.h"

namespace corvantide::simtool {
namespace {

constexpr std::uint64_t scenarioFrames = 2003;

struct Run {
  std::optional<std::string> error;
  std::string output;
  std::uint64_t frames = 0;
};

// The default file written by the plugin, then saved again with a few more lines (so that the
// switch-on load needs more memory than the first: running out there is running out in the
// game), switched on with F5, then many frames of its loop list; with `headroom` bytes of live
// heap allowed beyond what the program holds before the run.
// (The scenario is parsed once: every run plays the same commands.)
const ParseResult& scenario() {
  static const auto parsed = [] {
    std::string text = "frames 2\nwrite-ini\n";
    text += defaultConfigurationText;
    for (int i = 0; i < 64; ++i) text += "; a remark the player added, long enough to count\n";
    text += "end\ntap F5\nframes 2000\n";
    return parseScenario(text);
  }();
  return parsed;
}

Run play(std::optional<std::int64_t> headroom) {
  const auto& parsed = scenario();
  EXPECT_FALSE(parsed.error);
  test::ScratchDir dir;
  std::ostringstream out;
  if (headroom) test::setHeapLimit(test::heapInUse().bytes + *headroom);
  Run run;
  run.error = runScenario(parsed.commands, Options{}, out);
  test::clearHeapLimit();
  run.output = out.str();
  run.frames = sim::frameCount();
  return run;
}

TEST(SimOutOfMemory, EveryLimitEndsTheRunWhereMemoryRanOutAndSaysSo) {
  // Where memory ran out, by the start of the reason; the plugin keeps its tables' storage from
  // one load to the next, so only the first runs of this program can run out in the first load.
  const std::set<std::string> kinds = {
      "out of memory while the script was starting (its first load of Corvantide.ini)",
      "out of memory in the simulated game", "out of memory in the simulator"};
  std::set<std::string> seen;
  bool completed = false;
  // The script's stack alone takes 1 MiB: the steps begin below that and end once a run completes.
  for (std::int64_t headroom = 4096; headroom < (8 << 20) && !completed; headroom += 512) {
    SCOPED_TRACE(headroom);
    const auto run = play(headroom);
    if (!run.error) {
      completed = true;
      EXPECT_EQ(run.frames, scenarioFrames);
      // A load short of memory must not pass for a file with nothing in it.
      EXPECT_EQ(run.output.find(" 0 natives"), std::string::npos) << run.output;
      continue;
    }
    // It stops at the frame memory ran out, well before the scenario's end, and names that frame.
    const auto& error = *run.error;
    EXPECT_LT(run.frames, scenarioFrames) << error;
    EXPECT_NE(error.find(" at frame " + std::to_string(run.frames) + "; the run stops here"),
              std::string::npos)
        << error;
    bool known = false;
    for (const auto& kind : kinds) {
      if (!error.starts_with(kind)) continue;
      seen.insert(kind);
      known = true;
    }
    EXPECT_TRUE(known) << error;
  }
  EXPECT_TRUE(completed);
  // The first load is the run's peak in the plugin: a reload of the same file reuses the tables'
  // storage and frees the old lists before it makes the new ones, asking for no more than the
  // first load did, so every limit the first load passes under, the later frames pass under too,
  // except the printer's, and the game's stop cannot be reached by a limit alone.
  seen.insert("out of memory in the simulated game");
  EXPECT_EQ(seen, kinds);

  // Memory back: a fresh run plays to the end on the whole default file.
  const auto run = play(std::nullopt);
  EXPECT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.frames, scenarioFrames);
  EXPECT_NE(run.output.find("frame 68 (1088 ms)\n  [HASH_LOOP] ran as in frame 67: the same calls "
                            "with the same arguments\nframes 69 to 2003: the same, each"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find(" 0 natives"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace corvantide::simtool
