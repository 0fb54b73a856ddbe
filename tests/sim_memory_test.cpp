// corvantide-sim's memory stays flat over any number of frames: the host keeps its trace only
// until the printer has used it. A program of its own, whose operator new counts the live heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"
#include "tools/sim/scenario.h"
#include "tools/sim/simulator.h"

namespace corvantide::simtool {
namespace {

// Takes any amount of output and keeps none of it.
struct Discard : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Live heap right after a scenario that runs the plugin, switched on, for `frames` frames.
std::int64_t heapAfter(std::uint32_t frames, bool json) {
  test::ScratchDir dir;
  const auto parsed = parseScenario(
      "write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"
      "SET_TEXT(hello)\n[N]\n INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
      " SET_TEXT(const char* text)=0x1234\nend\nframes " +
      std::to_string(frames) + "\n");
  EXPECT_FALSE(parsed.error);
  Discard discard;
  std::ostream out(&discard);
  EXPECT_FALSE(runScenario(parsed.commands, Options{json, true}, out));
  EXPECT_GE(sim::recordedCount(), 20u * frames);  // the frames did run and record
  return test::heapInUse().bytes;
}

TEST(SimMemory, LiveHeapDoesNotGrowWithTheNumberOfFrames) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "readable");
    const auto small = heapAfter(1000, json);
    const auto large = heapAfter(30000, json);
    // Keeping the trace would hold about 30 operations of 48 bytes and more per frame: 40 MB.
    EXPECT_LT(large - small, 64 * 1024) << small << " then " << large;
  }
}

}  // namespace
}  // namespace corvantide::simtool
