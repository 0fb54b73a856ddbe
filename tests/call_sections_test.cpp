/*
 * Turns small settings texts into call lists and checks which list each call lands in and with
 * which hash and arguments. A text goes through two readers: readNativeCatalogue fills the table
 * of names, then readCallSections looks up each call line's name there and appends the call to the
 * list its section header selects. The lists and the catalogue are shared by the whole program, so
 * the table-driven tests reset that state before each case. The last test checks the names of the
 * lists against the header parser.
 */
#include "natives/call_sections.h"

#include <gtest/gtest.h>

#include "config/default_file.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using Args = std::vector<std::string>;

// A small catalogue the call lines below resolve against.
constexpr std::string_view catalogue =
    "[BUILTIN]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " TASK_VEHICLE_DRIVE_WANDER(Ped ped, Vehicle vehicle, float speed, int drivingStyle)="
    "0x480142959D337D00\n"
    " ODD)(int a)=0x9\n";

class CallSections : public ::testing::Test {
 protected:
  // Reads `text` (with the catalogue above) and returns the lists that received calls.
  static void read(std::string_view text) {
    // The text follows the catalogue, so a line before its first header still stands under
    // [BUILTIN], which selects no list.
    const std::string file = std::string(catalogue) + std::string(text);
    // The catalogue has to be read first: a call line whose name is not yet in the table is
    // skipped.
    readNativeCatalogue(file);
    readCallSections(file);
  }
  // Counts over the loop list and all once lists, so a test that expects one call in one list also
  // proves that none strayed into another.
  static std::size_t totalCalls() {
    std::size_t total = loopList.size();
    for (const auto& lists : onceLists)
      for (const auto& list : lists) total += list.size();
    return total;
  }
};

TEST_F(CallSections, CallLineGivesHashAndTrimmedArguments) {
  read("[HASH_ONCE_B2]\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100, 524800)\n");
  ASSERT_EQ(onceList(Button::B, 2).size(), 1u);
  const auto& call = onceList(Button::B, 2).front();
  EXPECT_EQ(call.hash, 0x480142959D337D00u);
  EXPECT_EQ(call.args, (Args{"ped", "vehicle", "100", "524800"}));
  EXPECT_EQ(totalCalls(), 1u);
}

// The argument text runs from the first "(" to the first ")" and is cut at each comma; quotes and
// inner parentheses protect nothing, so "((1, 2), 3)" ends after the 2. An empty piece after the
// last comma is dropped, but one between commas stays, and a lone blank makes one empty argument.
// The count is not held against the native's parameters: INVALIDATE_IDLE_CAM takes none and its
// calls are kept.
TEST_F(CallSections, ArgumentSplittingRules) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"INVALIDATE_IDLE_CAM()", {}},
      {"INVALIDATE_IDLE_CAM( )", {""}},
      {"INVALIDATE_IDLE_CAM(a,,b)", {"a", "", "b"}},
      {"INVALIDATE_IDLE_CAM(a,)", {"a"}},
      {"INVALIDATE_IDLE_CAM(\t a \t, b )", {"a", "b"}},
      {"INVALIDATE_IDLE_CAM(\"x, y\")", {"\"x", "y\""}},
      {"INVALIDATE_IDLE_CAM((1, 2), 3)", {"(1", "2"}},
      {"INVALIDATE_IDLE_CAM  (a) trailing", {"a"}},
      {"ODD)(a, b", {"a", "b"}},  // ")" before "(": the text runs to the end
      {"INVALIDATE_IDLE_CAM(a\rb)", {"a\rb"}},
  };
  for (const auto& c : cases) {
    test::resetPluginState();
    read(std::string("[HASH_LOOP]\n") + c.line + "\n");
    SCOPED_TRACE(c.line);
    ASSERT_EQ(loopList.size(), 1u);
    EXPECT_EQ(loopList.front().args, c.args);
    EXPECT_EQ(loopList.front().hash, c.line[0] == 'O' ? 0x9u : 0xF4F2C0D4EE209E20u);
  }
}

TEST_F(CallSections, LinesThatAreNotCallsAreSkipped) {
  read(
      "CLEAR_PED_TASKS(ped)\n"  // before any header
      "[Settings]\nCLEAR_PED_TASKS(ped)\n"
      "[BUILTIN]\nCLEAR_PED_TASKS(ped)\n"
      "[HASH_LOOP]\n"
      "clear_ped_tasks(ped)\n"     // wrong case
      ";CLEAR_PED_TASKS(ped)\n"    // no comment syntax: the name is ";CLEAR_PED_TASKS"
      "0xE1EF3C1216AFF2CD(ped)\n"  // natives by name only
      "CLEAR_PED_TASKS ped\n"      // no parentheses
      "CLEAR_PED_TASKS(ped\n"      // no ")"
      "UNKNOWN(ped)\n");
  EXPECT_EQ(totalCalls(), 0u);
}

// The loop header must match exactly once trimmed. A once header is read only as far as its
// number, so a missing "]" or trailing text does no harm; the number may have a blank, a "+" or
// zeros before it, and must come to 1 to 10.
TEST_F(CallSections, HeadersSelectTheirLists) {
  const struct {
    const char* header;
    Button button;
    int level;  // 0: the loop list, -1: nothing
  } cases[] = {
      {"[HASH_LOOP]", Button::B, 0},
      {"  [HASH_LOOP]\t", Button::B, 0},
      {"[hash_loop]", Button::B, -1},
      {"[HASH_LOOP ]", Button::B, -1},
      {"[HASH_LOOP]x", Button::B, -1},
      {"[HASH_ONCE_B1]", Button::B, 1},
      {"[HASH_ONCE_Y10]", Button::Y, 10},
      {"[HASH_ONCE_X5]", Button::X, 5},
      {"[HASH_ONCE_A10]", Button::A, 10},
      {"[HASH_ONCE_A007]", Button::A, 7},
      {"[HASH_ONCE_B3", Button::B, 3},
      {"[HASH_ONCE_B3] more", Button::B, 3},
      {"[HASH_ONCE_B 4]", Button::B, 4},
      {"[HASH_ONCE_B+4]", Button::B, 4},
      {"[HASH_ONCE_B0]", Button::B, -1},
      {"[HASH_ONCE_B11]", Button::B, -1},
      {"[HASH_ONCE_B-1]", Button::B, -1},
      {"[HASH_ONCE_b1]", Button::B, -1},
      {"[HASH_ONCE_Z1]", Button::B, -1},
      {"[HASH_ONCE_]", Button::B, -1},
      {"[HASH_ONCE_B]", Button::B, -1},  // no level: section ignored
      {"[HASH_ONCE_B", Button::B, -1},
      {"[HASH_ONCE_Bx]", Button::B, -1},
      {"[HASH_ONCE_B99999999999]", Button::B, -1},  // does not fit 32 bits: ignored
      {"[Hash_Once_B1]", Button::B, -1},
  };
  for (const auto& c : cases) {
    test::resetPluginState();
    read(std::string(c.header) + "\nCLEAR_PED_TASKS(ped)\n");
    SCOPED_TRACE(c.header);
    if (c.level < 0) {
      EXPECT_EQ(totalCalls(), 0u);
    } else {
      const auto& list = c.level == 0 ? loopList : onceList(c.button, c.level);
      EXPECT_EQ(list.size(), 1u);
      EXPECT_EQ(totalCalls(), 1u);
    }
  }
}

// 2147483648 is one more than a signed 32-bit number holds. Both bad headers drop the calls below
// them, and the next good header takes calls again.
TEST_F(CallSections, UnusableOnceHeaderSkipsItsSectionOnly) {
  read(
      "[HASH_ONCE_B]\nCLEAR_PED_TASKS(ped)\n"
      "[HASH_ONCE_B2147483648]\nCLEAR_PED_TASKS(ped)\n"
      "[HASH_ONCE_B2]\nINVALIDATE_IDLE_CAM()\n");
  EXPECT_EQ(totalCalls(), 1u);
  EXPECT_EQ(onceList(Button::B, 2).size(), 1u);
}

TEST_F(CallSections, RepeatedSectionsAppendInFileOrder) {
  read(
      "[HASH_LOOP]\nCLEAR_PED_TASKS(1)\n"
      "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(2)\n"
      "[HASH_LOOP]\nCLEAR_PED_TASKS(3)\n");
  ASSERT_EQ(loopList.size(), 2u);
  EXPECT_EQ(loopList[0].args, Args{"1"});
  EXPECT_EQ(loopList[1].args, Args{"3"});
}

TEST_F(CallSections, NameDefinedFurtherDownIsFound) {
  const std::string file = "[HASH_LOOP]\nLATE()\n[ZONE]\n LATE()=0x77\n";
  readNativeCatalogue(file);
  readCallSections(file);
  ASSERT_EQ(loopList.size(), 1u);
  EXPECT_EQ(loopList.front().hash, 0x77u);
}

// 3 + 1 + 2 + 1 makes the total of 7, so the remaining lists must be empty.
TEST_F(CallSections, DefaultFileFillsFourLists) {
  readNativeCatalogue(defaultConfigurationText);
  readCallSections(defaultConfigurationText);
  EXPECT_EQ(loopList.size(), 3u);
  EXPECT_EQ(onceList(Button::B, 1).size(), 1u);
  EXPECT_EQ(onceList(Button::B, 2).size(), 2u);
  EXPECT_EQ(onceList(Button::B, 3).size(), 1u);
  EXPECT_EQ(totalCalls(), 7u);
  EXPECT_EQ(loopList[2].args, (Args{"ped", "GADGET_PARACHUTE"}));
  EXPECT_EQ(onceList(Button::B, 1)[0].args, Args{"RADIO_01_CLASS_ROCK"});
}

// Each list's name is the header that feeds it, and the visit reaches every list once, in order.
TEST_F(CallSections, ListNamesAreTheHeadersThatFeedThem) {
  std::size_t visited = 0;
  forEachCallList([&](ListId id, CallList& list) {
    EXPECT_EQ(listIndex(id), visited++);
    // Compares addresses: the visit must hand out the list itself, not a copy.
    EXPECT_EQ(&list, &callList(id));
    const auto header = parseSectionHeader(listName(id));
    EXPECT_EQ(selectedList(header), &list) << listName(id);
  });
  // Without this count, a visit that stopped early would pass.
  EXPECT_EQ(visited, callListCount);
  EXPECT_EQ(listName(loopListId), "[HASH_LOOP]");
  EXPECT_EQ(listName(onceListId(Button::X, 10)), "[HASH_ONCE_X10]");
  EXPECT_EQ(listTag(onceListId(Button::Y, 3)), "Y3");
  EXPECT_EQ(listTag(loopListId), "loop");
}

}  // namespace
}  // namespace corvantide
