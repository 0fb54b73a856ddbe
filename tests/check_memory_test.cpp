// corvantide-check streams its report: the heap it uses over a file does not grow with the number
// of diagnostics. A program of its own, whose operator new counts the live heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/heap_counter.h"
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

}  // namespace
}  // namespace corvantide::check
