// The load record is bounded: after the first few lines of one kind in one list only a count
// grows, so a file of 100,000 lines set aside leaves a record exactly as large as one of 300 such
// lines. A program of its own, whose operator new counts the live heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

// Every kind of line the record keeps, `lines` of each in the settings, the loop list, B1 and
// A10, the same text every time.
std::string fileOf(int lines) {
  std::string text = "[Settings]\n";
  for (int i = 0; i < lines; ++i) text += "defaultenabled=yes\nmodactivatekey=F99\n";
  for (const char* header : {"[HASH_LOOP]\n", "[HASH_ONCE_B1]\n", "[HASH_ONCE_A10]\n"}) {
    text += header;
    for (int i = 0; i < lines; ++i)
      text += "NOPE(1)\nNOPE(1\nNOPE\nCLEAR_PED_TASKS(ped, 1)\nADVANCE_CLOCK_TIME_TO(noon, 0, 0)\n";
  }
  for (int i = 0; i < lines; ++i) text += "[HASH_ONCE_B11]\n";
  return text +
         "[NATIVES]\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
         " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n";
}

struct RecordSize {
  std::int64_t heapBytes = 0;  // what the record holds on the heap
  std::size_t items = 0;
  std::size_t linesNotUsed = 0;
};

RecordSize recordAfterLoading(int lines) {
  test::ScratchDir dir;
  test::writeFile("Corvantide.ini", fileOf(lines));
  loadConfiguration();
  RecordSize size{0, loadRecord.items.size(), loadRecord.linesNotUsed()};
  const auto held = test::heapInUse().bytes;
  {
    LoadRecord released = std::exchange(loadRecord, LoadRecord{});  // freed at the brace
  }
  size.heapBytes = held - test::heapInUse().bytes;
  return size;
}

TEST(LoadRecordMemory, ManyLinesSetAsideKeepTheRecordBounded) {
  const auto few = recordAfterLoading(300);
  const auto many = recordAfterLoading(100000);
  // The counts hold every line: all five of each round in each list (once the first unreadable
  // argument stops a list, every call after it is set aside too), and the headers.
  EXPECT_EQ(many.linesNotUsed, 3u * 5 * 100000 + 100000);
  EXPECT_GT(few.heapBytes, 0);
  EXPECT_EQ(many.items, few.items);
  // The heap is counted in usable block sizes, which malloc may round up by a few bytes a block
  // depending on what the heap held before: the same record can differ by that much. A record
  // that grew with the lines would hold hundreds of times more.
  EXPECT_LE(many.heapBytes, few.heapBytes + few.heapBytes / 20);
  EXPECT_LE(many.heapBytes, 512 * 1024) << "the record of one load";
}

}  // namespace
}  // namespace corvantide
