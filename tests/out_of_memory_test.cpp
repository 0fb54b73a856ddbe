// Memory running out inside the plugin, whichever allocation is the first to fail and with every
// one after it failing too (memory gone for good, so that handling the failure cannot lean on
// memory either): the load ends as a whole file or as nothing, and nothing escapes the script,
// its start included, onto the host's script fiber, where an exception ends the game. The script
// runs under this test's own guard, not the simulated host's catch. A program of its own, whose
// operator new fails from a chosen allocation on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/settings.h"
#include "exec/prepared.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "runtime/plugin_state.h"
#include "runtime/script.h"
#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

constexpr std::size_t defaultNatives = 6673;

// The allocations to let through before every later one fails: each of the first 64, then steps
// of about 3 %, up to `end`.
template <class F>
void forEachFailurePoint(std::size_t end, F&& f) {
  for (std::size_t count = 0; count < end; count += count < 64 ? 1 : count / 32) f(count);
}

bool configurationEmpty() {
  bool empty = names.empty() && signatures.empty();
  forEachCallList([&](ListId id, const CallList& list) {
    empty = empty && list.empty() && preparedList(id).calls.empty() &&
            preparedList(id).arguments.empty();
  });
  return empty;
}

bool configurationWhole() {
  return names.size() == defaultNatives && loopList.size() == 3 &&
         preparedList(loopListId).calls.size() == 3;
}

// The allocations a load of the default file makes when nothing was kept: what a load that ran
// out of memory leaves for the next.
std::size_t allocationsOfALoadFromNothing() {
  emptyConfiguration();
  releaseCatalogue();
  forEachCallList([](ListId, CallList& list) { CallList().swap(list); });
  releasePreparedLists();
  const auto before = test::allocationCount();
  loadConfiguration();
  return test::allocationCount() - before;
}

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    loadConfiguration();  // writes the default file, then loads it
    ASSERT_TRUE(configurationWhole());
    sim::controls().recordQueries = false;
  }
  void TearDown() override { test::clearHeapLimit(); }
  test::ScratchDir dir;
};

TEST_F(OutOfMemory, ALoadLoadsTheWholeFileOrNothingAndNeverThrows) {
  // A load from nothing allocates a few dozen times (the catalogue's text, which the file is read
  // into, its two tables, the lists and what they hold); below 64 the sweep fails each of them in
  // turn.
  const auto needed = allocationsOfALoadFromNothing();
  ASSERT_GT(needed, 8u);
  const auto end = needed + 1;
  std::size_t completed = 0, emptied = 0;
  forEachFailurePoint(end, [&](std::size_t count) {
    SCOPED_TRACE(count);
    std::optional<std::string> escaped;
    test::setAllocationLimit(count);
    try {
      loadConfiguration();
    } catch (const std::exception& e) {
      escaped = e.what();
    } catch (...) {
      escaped = "an exception of no standard type";
    }
    test::clearHeapLimit();
    EXPECT_FALSE(escaped) << *escaped;
    if (configurationWhole()) {
      ++completed;
    } else {
      EXPECT_TRUE(configurationEmpty())
          << names.size() << " natives, " << loopList.size() << " loop calls";
      // More memory never loads less: once a load was whole, every larger allowance is too.
      EXPECT_EQ(completed, 0u);
      ++emptied;
    }
  });
  // The sweep failed the load's allocations one by one (the catalogue's text and tables, the
  // lists'), and reached the allowances under which it completes (what fails after that, such as
  // the log's text, leaves the configuration whole).
  EXPECT_GT(emptied, 8u);
  EXPECT_GT(completed, 0u);
  // Memory back: the next load reads the whole file again.
  loadConfiguration();
  EXPECT_TRUE(configurationWhole());
}

// More than ten lines set aside of each kind in several lists, one kind to a list, so that past
// the tenth only a count grows: unknown settings, unknown names in the loop list, argument counts
// in B1, lines without parentheses in B2, headers that select no list.
std::string manyLinesSetAside() {
  std::string text = "[Settings]\n";
  for (int i = 0; i < 12; ++i) text += "nope_" + std::to_string(i) + "=1\n";
  text += "[HASH_LOOP]\n";
  for (int i = 0; i < 12; ++i) text += "NOPE_" + std::to_string(i) + "(1)\n";
  text += "[HASH_ONCE_B1]\n";
  for (int i = 0; i < 12; ++i) text += "CLEAR_PED_TASKS(ped, " + std::to_string(i) + ")\n";
  text += "[HASH_ONCE_B2]\n";
  for (int i = 0; i < 12; ++i) text += "NOPE\n";
  for (int i = 0; i < 12; ++i) text += "[HASH_ONCE_B11]\n";
  return text + "[PED]\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n";
}

// The lines of kind `kind` in list slot `slot` the record accounts for: each message kept, and
// the lines counted after it.
std::size_t linesAccountedFor(std::size_t slot, SetAside kind) {
  std::size_t lines = 0;
  for (const auto& item : loadRecord.items)
    if (item.slot == slot && item.kind == kind) lines += 1 + item.more;
  return lines;
}

TEST_F(OutOfMemory, OneAllocationFailingInALoadLosesAMessageButNeverItsCount) {
  test::writeFile("Corvantide.ini", manyLinesSetAside());
  loadConfiguration();
  const auto before = test::allocationCount();
  loadConfiguration();
  const auto end = test::allocationCount() - before + 1;
  ASSERT_GT(end, 40u);
  std::size_t lost = 0;
  for (std::size_t count = 0; count < end; ++count) {
    SCOPED_TRACE(count);
    test::failOnlyAllocation(count);
    std::optional<std::string> escaped;
    try {
      loadConfiguration();
    } catch (const std::exception& e) {
      escaped = e.what();
    }
    test::clearHeapLimit();
    ASSERT_FALSE(escaped) << *escaped;
    if (loadRecord.read != FileRead::read) continue;  // the readers' memory: nothing loaded
    const struct {
      std::size_t slot;
      SetAside kind;
    } expected[] = {{listIndex(loopListId), SetAside::unknownName},
                    {listIndex(onceListId(Button::B, 1)), SetAside::argumentCount},
                    {listIndex(onceListId(Button::B, 2)), SetAside::noCall},
                    {callListCount, SetAside::deadHeader},
                    {callListCount, SetAside::setting}};
    for (const auto& list : expected) {
      SCOPED_TRACE(list.slot);
      SCOPED_TRACE(static_cast<int>(list.kind));
      const auto recorded =
          list.kind == SetAside::deadHeader ? loadRecord.deadHeaders
          : list.kind == SetAside::setting
              ? loadRecord.seen[callListCount][static_cast<std::size_t>(list.kind)]
              : loadRecord.lists[list.slot].setAside;
      EXPECT_EQ(recorded, 12u);
      // A message whose words found no memory is counted with the last one kept of its kind and
      // list.
      EXPECT_EQ(linesAccountedFor(list.slot, list.kind), 12u);
    }
    if (loadRecord.incomplete) ++lost;
  }
  // The sweep failed the record's own allocations too (its words, the growth of its items).
  EXPECT_GT(lost, 10u);
}

// What escaped the script on the fiber, caught here before the simulated host could.
std::optional<std::string> escapedFromScript;

void guardedScript() {
  try {
    scriptMain();
  } catch (const std::exception& e) {
    escapedFromScript = e.what();
  } catch (...) {
    escapedFromScript = "an exception of no standard type";
  }
}

TEST_F(OutOfMemory, NothingEscapesTheScriptFromItsStartOn) {
  const auto start = [](std::optional<std::size_t> limit) {
    sim::resetHost();
    sim::controls().recordQueries = false;
    escapedFromScript.reset();
    sim::registerScript(&guardedScript);
    if (limit) test::setAllocationLimit(*limit);
    const auto before = test::allocationCount();
    sim::stepFrame();  // the start: the first load, then the first wait
    const auto made = test::allocationCount() - before;
    test::clearHeapLimit();
    return made;
  };
  // The sweep goes one past what the start allocates when nothing fails.
  emptyConfiguration();
  releaseCatalogue();
  const auto end = start(std::nullopt) + 1;
  sim::unregisterScript();
  ASSERT_GT(end, 8u);
  forEachFailurePoint(end, [&](std::size_t count) {
    SCOPED_TRACE(count);
    start(count);
    EXPECT_FALSE(escapedFromScript) << *escapedFromScript;
    // The frames after it, with memory back, run as usual (the host may have stopped the script if
    // it could not record its own operations; that is the host's affair, not an escape).
    sim::controls().keysDown[settings.modActivateKey] = true;
    for (int frame = 0; frame < 5; ++frame) sim::stepFrame();
    EXPECT_FALSE(escapedFromScript) << *escapedFromScript;
    sim::unregisterScript();
  });
}

}  // namespace
}  // namespace corvantide
