// corvantide-check streams its report: the heap it uses over a file does not grow with the number
// of diagnostics. A program of its own, whose operator new counts the live heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide::check {
namespace {

// Formats each line as the command does, keeps none, and notes the most heap in use meanwhile.
struct PeakSink final : ReportSink {
  std::int64_t peak = 0;
  std::size_t bytes = 0;
  void see(const std::string& line) {
    bytes += line.size();
    peak = std::max(peak, test::heapInUse().bytes);
  }
  void diagnostic(const Diagnostic& d) override { see(textLine("f", d) + jsonLine("f", d)); }
  void repeats(const Repeats& r) override { see(textLine("f", r) + jsonLine("f", r)); }
  void summary(const Summary& s) override { see(textLine("f", s)); }
};

struct Peak {
  std::int64_t heap = 0;   // the most the check added to the heap in use before it
  std::int64_t bytes = 0;  // the size of the file text
};

// A check of `lines` bad lines of each of several kinds.
Peak peakOver(int lines, std::size_t shown) {
  // Bad lines of five kinds, none of which the plugin keeps (its call lists and catalogue would
  // grow with the file, which is allowed).
  std::string text = "[HASH_LOOP]\n";
  for (int i = 0; i < lines; ++i) text += "NOPE(1)\nNOPE(1\nNOPE\nmodactivatekey=F5\n";
  text += "[Cat]\n";
  for (int i = 0; i < lines; ++i) text += "X(int a)=0xZZ\n";
  const auto before = test::heapInUse().bytes;
  PeakSink sink;
  checkText(text, sink, shown);
  EXPECT_GT(sink.bytes, 0u);
  return {sink.peak - before, static_cast<std::int64_t>(text.size())};
}

TEST(CheckMemory, HeapDoesNotGrowWithTheNumberOfDiagnostics) {
  peakOver(100, shownPerKind);  // the first run fills the lazily built tables
  const auto small = peakOver(2000, shownPerKind);
  const auto large = peakOver(40000, shownPerKind);
  // The plugin's own reading of the file takes memory in proportion to the text: it reserves
  // room in both catalogue tables for an entry per 64 bytes of text, about two bytes per byte.
  // Keeping the diagnostics would take five messages of 100 bytes and more per 46 bytes of text:
  // ten times the text.
  const auto extraText = large.bytes - small.bytes;
  EXPECT_LT(large.heap - small.heap, 3 * extraText) << small.heap << " then " << large.heap;
  // Shown in full, they do: the measure sees what it is meant to.
  const auto all = peakOver(40000, SIZE_MAX);
  EXPECT_GT(all.heap - large.heap, 8 * extraText) << large.heap << " then " << all.heap;
}

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// Runs the command on `path` with `allowed` allocations let through (all of them when unset).
CommandRun runCommand(const std::string& path, std::optional<std::size_t> allowed) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CommandRun run;
  const std::vector<std::string> args = {path};
  if (allowed) test::setAllocationLimit(*allowed);
  try {
    run.status = runCheck(args, out, err);
  } catch (...) {
    run.status = -1;  // escaped the command: the program would end with abort
  }
  test::clearHeapLimit();
  for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    std::rewind(file);
    char chunk[4096];
    while (const auto got = std::fread(chunk, 1, sizeof chunk, file)) text->append(chunk, got);
    std::fclose(file);
  }
  return run;
}

// Memory running out for good at any allocation of a check: the command ends with exit 2 and
// says so on the error output (or reads the file as one it cannot read, or gives the full report
// where the check did without what it could not have), never with an exception that ends the
// program (exit 134).
TEST(CheckMemory, RunningOutAnywhereEndsWithExit2AndAMessage) {
  test::ScratchDir dir;
  std::string text = "[Settings]\nmodactivatekey=F9\n[HASH_LOOP]\nNOPE(1)\nCLEAR_PED(1, 2)\n";
  for (int i = 0; i < 12; ++i) text += "UNKNOWN_" + std::to_string(i) + "(1)\n";
  text += "[N]\n CLEAR_PED(Ped ped)=0xE1EF3C1216AFF2CD\n NOPE_NOT(int a)=0x51\n";
  test::writeFile("Corvantide.ini", text);
  runCommand("Corvantide.ini", std::nullopt);  // fills what the first check builds once
  const auto before = test::allocationCount();
  const auto full = runCommand("Corvantide.ini", std::nullopt);
  const auto needed = test::allocationCount() - before;
  ASSERT_EQ(full.status, 2);
  ASSERT_NE(full.out.find("the catalogue has no native \"NOPE\""), std::string::npos) << full.out;
  ASSERT_TRUE(full.err.empty()) << full.err;
  ASSERT_GT(needed, 50u);
  for (std::size_t allowed = 0; allowed < needed; ++allowed) {
    SCOPED_TRACE(allowed);
    const auto run = runCommand("Corvantide.ini", allowed);
    ASSERT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(run.err.starts_with("corvantide-check: out of memory: the check stopped") ||
                run.out.starts_with("Corvantide.ini: error: cannot read") ||
                (run.err.empty() && run.out == full.out))
        << run.err << run.out;
  }
}

}  // namespace
}  // namespace corvantide::check
