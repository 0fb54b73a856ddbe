// The frame loop, buttons and messages, driven through the simulated host exactly as the loader
// drives the plugin: scriptMain on a fiber, resumed once per frame.
#include <gtest/gtest.h>
#include <malloc.h>

#include "config/default_file.h"
#include "host/fixed_natives.h"
#include "runtime/buttons.h"
#include "runtime/messages.h"
#include "runtime/script.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using sim::OpKind;

constexpr std::uint32_t keyF5 = 0x74;
constexpr NativeHash clearPedTasks = 0xE1EF3C1216AFF2CD;
constexpr NativeHash idleCam = 0xF4F2C0D4EE209E20;
constexpr NativeHash advanceClock = 0xC8CA9670B9D83B3B;
constexpr NativeHash isControlPressed = 0xF3A21BCD95725A4A;
constexpr NativeHash addTextComponent = 0x6C188BE134E074AA;

// A small file: every list that a test uses holds one recognisable call.
constexpr std::string_view testCatalogue =
    "[NATIVES]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n";

std::string testFile(bool enabled, std::string_view sections) {
  return std::string("[Settings]\nmodactivatekey=F5\ndefaultenabled=") +
         (enabled ? "true" : "false") + "\n" + std::string(sections) + std::string(testCatalogue);
}

class Runtime : public ::testing::Test {
 protected:
  test::ScratchDir dir;

  void start(const std::string& file) {
    if (!file.empty()) test::writeFile("Corvantide.ini", file);
    sim::registerScript(&scriptMain);
    sim::stepFrame();  // the script loads its configuration and yields for its first frame
  }
  static void frames(int count) {
    for (int i = 0; i < count; ++i) sim::stepFrame();
  }
  static void key(std::uint32_t vk, bool down) { sim::controls().keysDown[vk] = down; }
  static void pad(Button button, bool pressed) {
    sim::controls().padPressed[controlId(button)] = pressed;
  }
  // Presses the key for one frame and releases it.
  static void tapKey(std::uint32_t vk = keyF5) {
    key(vk, true);
    sim::stepFrame();
    key(vk, false);
  }

  // What the player sees and what the lists did, from the trace since `from`.
  static std::vector<std::string> subtitles(std::size_t from = 0) {
    std::vector<std::string> texts;
    const auto& ops = sim::trace();
    for (std::size_t i = from; i + 1 < ops.size(); ++i)
      if (ops[i].kind == OpKind::nativeInit && ops[i].value == addTextComponent)
        texts.push_back(ops[i + 1].text);
    return texts;
  }
  // Hashes of the natives invoked by call lists (not polls, context queries or subtitles).
  static std::vector<NativeHash> listCalls(std::size_t from = 0) {
    std::vector<NativeHash> calls;
    const auto& ops = sim::trace();
    for (std::size_t i = from; i < ops.size(); ++i)
      if (ops[i].kind == OpKind::nativeCall &&
          (ops[i].value == clearPedTasks || ops[i].value == idleCam ||
           ops[i].value == advanceClock))
        calls.push_back(ops[i].value);
    return calls;
  }
  static std::size_t mark() { return sim::trace().size(); }
};

TEST_F(Runtime, OffFrameOnlyPollsInOrderAndReadsTheKeyOnce) {
  start("");  // no file: the default file is written and loaded; it starts switched off
  EXPECT_EQ(test::readFile("Corvantide.ini").size(), defaultConfigurationText.size());
  const auto from = mark();
  sim::stepFrame();
  std::vector<std::pair<OpKind, std::uint64_t>> ops;
  for (std::size_t i = from; i < sim::trace().size(); ++i) {
    const auto& op = sim::trace()[i];
    ops.emplace_back(op.kind, op.value);
  }
  using V = std::vector<std::pair<OpKind, std::uint64_t>>;
  V expected;
  for (const std::uint64_t control : {223u, 225u, 224u, 222u})  // A, B, X, Y
    expected.insert(expected.end(), {{OpKind::nativeInit, isControlPressed},
                                     {OpKind::nativePush64, 0},
                                     {OpKind::nativePush64, control},
                                     {OpKind::nativeCall, isControlPressed}});
  expected.emplace_back(OpKind::keyState, keyF5);
  expected.emplace_back(OpKind::scriptWait, 0);
  EXPECT_EQ(ops, expected);
}

TEST_F(Runtime, SwitchOnReloadsShowsEnabledAndStartsTheLoopNextFrame) {
  start(testFile(false, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  frames(3);
  EXPECT_TRUE(listCalls().empty());
  // An edit made while off takes effect at the switch-on.
  test::writeFile("Corvantide.ini", testFile(false, "[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"));
  const auto from = mark();
  key(keyF5, true);
  sim::stepFrame();  // switch-on frame: reload, "Mod Enabled", pause
  EXPECT_EQ(subtitles(from), std::vector<std::string>{"Mod Enabled"});
  EXPECT_TRUE(listCalls(from).empty());
  sim::runFor(1000);  // the pause ends the switch-on frame
  EXPECT_TRUE(listCalls(from).empty());
  sim::stepFrame();
  EXPECT_EQ(listCalls(from), std::vector<NativeHash>{clearPedTasks});
  // Still held: no second switch.
  frames(5);
  EXPECT_EQ(subtitles(from).size(), 1u);
  EXPECT_EQ(listCalls(from).size(), 6u);
}

TEST_F(Runtime, DefaultEnabledRunsTheLoopFromTheFirstFrameUnlessAIsHeld) {
  start(testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  sim::stepFrame();
  EXPECT_EQ(listCalls().size(), 1u);
  pad(Button::A, true);
  const auto from = mark();
  frames(3);
  EXPECT_TRUE(listCalls(from).empty());
  // With A held the second key read is skipped: one key read per frame.
  std::size_t keyReads = 0;
  for (std::size_t i = from; i < sim::trace().size(); ++i)
    keyReads += sim::trace()[i].kind == OpKind::keyState;
  EXPECT_EQ(keyReads, 3u);
  pad(Button::A, false);
  frames(1);
  EXPECT_EQ(listCalls(from).size(), 1u);
}

TEST_F(Runtime, HeldBYOrXDoesNotPauseTheLoop) {
  start(testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  for (const auto button : {Button::B, Button::Y, Button::X}) {
    pad(button, true);
    const auto from = mark();
    frames(2);
    EXPECT_EQ(listCalls(from).size(), 2u) << buttonLetter(button);
    pad(button, false);
  }
}

TEST_F(Runtime, SwitchOffFrameStillHandlesButtonsAndRunsTheLoopOnceMore) {
  start(
      testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n"));
  pad(Button::B, true);
  sim::runFor(1100);  // level 1 reached
  pad(Button::B, false);
  const auto from = mark();
  key(keyF5, true);
  sim::stepFrame();  // first read switches off and pauses
  EXPECT_EQ(subtitles(from), std::vector<std::string>{"Mod Disabled"});
  EXPECT_TRUE(listCalls(from).empty());
  key(keyF5, false);
  sim::runFor(1000);  // after the pause: B's release and the loop list still run in that frame
  EXPECT_EQ(listCalls(from), (std::vector<NativeHash>{clearPedTasks, idleCam}));
  const auto off = mark();
  sim::runFor(3000);
  EXPECT_TRUE(listCalls(off).empty());
}

TEST_F(Runtime, SwitchOffWithAHeldSkipsTheLastLoopRun) {
  start(testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  pad(Button::A, true);
  sim::stepFrame();
  const auto from = mark();
  tapKey();
  sim::runFor(2000);
  EXPECT_EQ(subtitles(from), std::vector<std::string>{"Mod Disabled"});
  EXPECT_TRUE(listCalls(from).empty());
}

TEST_F(Runtime, PressBetweenTheTwoReadsSwitchesOffThenOnAgain) {
  start(testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  sim::stepFrame();
  int reads = 0;
  sim::controls().beforeKeyQuery = [&](std::uint32_t) {
    if (++reads == 2) key(keyF5, true);  // down from the second read of this frame on
  };
  const auto from = mark();
  sim::stepFrame();
  sim::controls().beforeKeyQuery = nullptr;
  EXPECT_EQ(subtitles(from), std::vector<std::string>{"Mod Disabled"});
  sim::runFor(1000);                      // the pause; the key is still down afterwards
  EXPECT_EQ(listCalls(from).size(), 1u);  // the loop still ran after the second-read switch-off
  sim::stepFrame();                       // off frame: keyWasDown kept the first read (up)
  EXPECT_EQ(subtitles(from), (std::vector<std::string>{"Mod Disabled", "Mod Enabled"}));
}

TEST_F(Runtime, HoldShowsEachLevelOnceAndReleaseRunsThatLevel) {
  start(testFile(true,
                 "[HASH_ONCE_B2]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_B3]\nCLEAR_PED_TASKS(ped)\n"
                 "[HASH_ONCE_B10]\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\n"));
  pad(Button::B, true);
  sim::runFor(3500);
  EXPECT_EQ(subtitles(),
            (std::vector<std::string>{"Hash B Level 1", "Hash B Level 2", "Hash B Level 3"}));
  EXPECT_TRUE(listCalls().empty());
  pad(Button::B, false);
  frames(3);
  EXPECT_EQ(listCalls(), std::vector<NativeHash>{clearPedTasks});

  const auto from = mark();
  pad(Button::B, true);
  sim::runFor(12000);
  pad(Button::B, false);
  frames(2);
  const auto shown = subtitles(from);
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown.back(), "Hash B Level 10");
  EXPECT_EQ(listCalls(from), std::vector<NativeHash>{advanceClock});
}

// The poll reads the low 32 bits of the pad's answer, non-zero being pressed: an answer that
// changes between non-zero values is the same hold (its levels go on, each shown once), and bits
// above the low 32 are not a press.
TEST_F(Runtime, PadAnswersAreReadByTheirLow32BitsAndAChangingPressIsOneHold) {
  start(testFile(true,
                 "[HASH_ONCE_B2]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_B3]\nCLEAR_PED_TASKS(ped)\n"));
  const struct {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> answers;  // answer, for so many ms
    std::vector<std::string> shown;
    std::vector<NativeHash> runs;  // on release
  } cases[] = {
      {"1, then 2, then only the top bit of the low 32",
       {{1, 1200}, {2, 1000}, {0x80000000u, 1000}},
       {"Hash B Level 1", "Hash B Level 2", "Hash B Level 3"},
       {clearPedTasks}},
      {"only bits above the low 32", {{0x100000000u, 2500}}, {}, {}},
      {"1 with every bit above it set",
       {{0xFFFFFFFF00000001u, 2500}},
       {"Hash B Level 1", "Hash B Level 2"},
       {idleCam}},
      {"pressed, an answer of the upper bits only (let go), pressed again",
       {{1, 1500}, {0x200000000u, 100}, {5, 2100}},
       {"Hash B Level 1", "Hash B Level 1", "Hash B Level 2"},
       {idleCam}},
  };
  for (const auto& c : cases) {
    const auto from = mark();
    for (const auto& [answer, ms] : c.answers) {
      sim::controls().padAnswers[controlId(Button::B)] = answer;
      sim::runFor(ms);
    }
    sim::controls().padAnswers.clear();
    frames(3);
    EXPECT_EQ(subtitles(from), c.shown) << c.name;
    EXPECT_EQ(listCalls(from), c.runs) << c.name;
  }
}

TEST_F(Runtime, LevelsAreMeasuredWithStrictBounds) {
  const struct {
    std::uint32_t ms;
    std::int32_t level;
  } cases[] = {{0, 0},    {1000, 0},  {1001, 1},   {2000, 1},   {2001, 2},
               {9001, 9}, {10000, 9}, {10001, 10}, {60000, 10}, {0xFFFFFFFF, 10}};
  for (const auto& c : cases) EXPECT_EQ(levelForHold(c.ms), c.level) << c.ms;
}

TEST_F(Runtime, ShortPressRunsNothing) {
  start(testFile(true, "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n"));
  sim::controls().frameMs = 100;
  pad(Button::B, true);
  frames(10);  // 1000 ms of hold: not more than a second
  pad(Button::B, false);
  frames(2);
  EXPECT_TRUE(subtitles().empty());
  EXPECT_TRUE(listCalls().empty());
}

TEST_F(Runtime, SimultaneousReleasesRunInOrderBYXA) {
  start(testFile(
      true,
      "[HASH_ONCE_A1]\nADVANCE_CLOCK_TIME_TO(1, 0, 0)\n[HASH_ONCE_X1]\nCLEAR_PED_TASKS(ped)\n"
      "[HASH_ONCE_Y1]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(2, 0, 0)\n"));
  for (const auto button : allButtons) pad(button, true);
  sim::runFor(1500);
  EXPECT_EQ(subtitles(), (std::vector<std::string>{"Hash B Level 1", "Hash Y Level 1",
                                                   "Hash X Level 1", "Hash A Level 1"}));
  for (const auto button : allButtons) pad(button, false);
  const auto from = mark();
  sim::stepFrame();
  EXPECT_EQ(listCalls(from),
            (std::vector<NativeHash>{advanceClock, idleCam, clearPedTasks, advanceClock}));
  // B's call ran first: its hour argument is 2.
  std::vector<std::uint64_t> hours;
  for (std::size_t i = from; i + 1 < sim::trace().size(); ++i)
    if (sim::trace()[i].kind == OpKind::nativeInit && sim::trace()[i].value == advanceClock)
      hours.push_back(sim::trace()[i + 1].value);
  EXPECT_EQ(hours, (std::vector<std::uint64_t>{2, 1}));
}

TEST_F(Runtime, ReleaseWhileOffRunsAfterSwitchOnFromTheReloadedLists) {
  start(testFile(true, "[HASH_ONCE_Y2]\nINVALIDATE_IDLE_CAM()\n"));
  pad(Button::Y, true);
  sim::runFor(2500);  // level 2
  tapKey();           // off
  sim::runFor(1500);
  pad(Button::Y, false);
  sim::runFor(500);
  EXPECT_TRUE(listCalls().empty());
  test::writeFile("Corvantide.ini", testFile(true, "[HASH_ONCE_Y2]\nCLEAR_PED_TASKS(ped)\n"));
  tapKey();  // on: reloads
  const auto from = mark();
  sim::runFor(1100);
  EXPECT_EQ(listCalls(from), std::vector<NativeHash>{clearPedTasks});
}

TEST_F(Runtime, NewHoldBeforeTheSwitchOnReplacesThePendingLevel) {
  start(testFile(true,
                 "[HASH_ONCE_Y2]\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_Y1]\nINVALIDATE_IDLE_CAM()\n"));
  pad(Button::Y, true);
  sim::runFor(2500);  // level 2 pending
  tapKey();           // off
  sim::runFor(1500);
  pad(Button::Y, false);
  sim::runFor(500);
  tapKey();  // on, and during its pause Y is pressed again
  pad(Button::Y, true);
  sim::runFor(1000);
  sim::stepFrame();  // first frame after the pause: a fresh hold, level 0 replaces level 2
  EXPECT_EQ(pendingLevels[static_cast<int>(Button::Y)], 0);
  pad(Button::Y, false);
  frames(3);
  EXPECT_TRUE(listCalls().empty());
}

TEST_F(Runtime, NewHoldWhileOffShowsTheLevelOfTheLastHoldAgain) {
  start(testFile(true, "[HASH_ONCE_Y2]\nCLEAR_PED_TASKS(ped)\n"));
  pad(Button::Y, true);
  sim::runFor(2500);  // level 2 shown and pending
  tapKey();           // off, and its pause
  sim::runFor(1100);
  pad(Button::Y, false);
  sim::runFor(500);
  pad(Button::Y, true);  // a new hold while off, first handled at level 2 again
  sim::runFor(1100);
  const auto from = mark();
  tapKey();  // on; its pause takes the hold past 2 s
  sim::runFor(1100);
  EXPECT_EQ(pendingLevels[static_cast<int>(Button::Y)], 2);
  EXPECT_EQ(subtitles(from), (std::vector<std::string>{"Mod Enabled", "Hash Y Level 2"}));
  pad(Button::Y, false);
  frames(2);
  EXPECT_EQ(listCalls(from), std::vector<NativeHash>{clearPedTasks});
}

TEST_F(Runtime, LevelMessageOfTheSwitchOffFrameComesAfterThePause) {
  start(testFile(true, ""));
  sim::controls().frameMs = 100;
  pad(Button::B, true);
  frames(11);  // the last poll measured 1000 ms of hold: no level yet
  EXPECT_TRUE(subtitles().empty());
  key(keyF5, true);
  const auto from = mark();
  sim::stepFrame();  // 1100 ms: switched off first, then B reaches level 1 after the pause
  sim::runFor(1000);
  EXPECT_EQ(subtitles(from), (std::vector<std::string>{"Mod Disabled", "Hash B Level 1"}));
  // The level message is handed to the host after the pause, not before it.
  std::size_t pause = from;
  while (pause < sim::trace().size() &&
         !(sim::trace()[pause].kind == OpKind::scriptWait && sim::trace()[pause].value == 1000))
    ++pause;
  EXPECT_EQ(subtitles(pause), std::vector<std::string>{"Hash B Level 1"});
}

TEST_F(Runtime, LevelJumpedOverDuringAPauseIsNeverShown) {
  start(testFile(false, "[HASH_ONCE_X2]\nCLEAR_PED_TASKS(ped)\n"));
  sim::runFor(100);
  pad(Button::X, true);  // pressed while off
  sim::runFor(1500);
  tapKey();  // on at about 1.5 s of hold; the pause takes the hold past 2.5 s
  sim::runFor(1100);
  pad(Button::X, false);
  frames(2);
  const auto shown = subtitles();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Mod Enabled");
  EXPECT_EQ(shown[1], "Hash X Level 2");  // level 1 was never shown
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Hash X Level 1"), 0);
}

TEST_F(Runtime, HoldAcrossTheClockWrapIsMeasuredRight) {
  sim::setTime(0xFFFFFFFFu - 700);
  start(testFile(true, "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n"));
  pad(Button::B, true);
  sim::runFor(1500);
  pad(Button::B, false);
  frames(2);
  EXPECT_LT(sim::now(), 2000u);  // the clock wrapped during the hold
  EXPECT_EQ(subtitles(), std::vector<std::string>{"Hash B Level 1"});
  EXPECT_EQ(listCalls(), std::vector<NativeHash>{clearPedTasks});
}

TEST_F(Runtime, ConversionErrorsAreContainedAndTheFrameLoopGoesOn) {
  start(testFile(true,
                 "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(noon, 0, 0)\nINVALIDATE_IDLE_CAM()\n"
                 "[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(99999999999, 0, 0)\n"));
  pad(Button::B, true);
  sim::runFor(1500);
  pad(Button::B, false);
  const auto begun = [](std::size_t from) {
    std::size_t count = 0;
    for (std::size_t i = from; i < sim::trace().size(); ++i)
      count += sim::trace()[i].kind == OpKind::nativeInit && sim::trace()[i].value == advanceClock;
    return count;
  };
  const auto from = mark();
  frames(3);
  // Each frame begins the failing loop call and drops the rest; B's failing list ran once. None
  // of them is invoked, and INVALIDATE_IDLE_CAM after the failing call never runs.
  EXPECT_EQ(begun(from), 4u);
  EXPECT_TRUE(listCalls(from).empty());
  EXPECT_EQ(pendingLevels[static_cast<int>(Button::B)], 0);
  // The script goes on: later frames run the loop list afresh, and B's list does not repeat.
  const auto later = mark();
  frames(2);
  EXPECT_EQ(begun(later), 2u);
}

TEST_F(Runtime, TextArgumentsDoNotGrowMemoryFromFrameToFrame) {
  // A loop call with a long text argument: the text is copied once, when the load prepares the
  // list, and every frame pushes that copy's address; nothing is copied or kept per frame.
  const std::string text(4000, 't');
  start(testFile(true, "[HASH_LOOP]\nSAY(" + text + ")\n") + " SAY(const char* text)=0x5A7\n");
  const auto heapInUse = [] { return mallinfo2().uordblks; };
  for (int i = 0; i < 20; ++i) {
    sim::stepFrame();
    sim::clearTrace();  // the host's own record would grow otherwise
  }
  const auto before = heapInUse();
  if (before == 0) GTEST_SKIP() << "heap statistics are not available under this allocator";
  for (int i = 0; i < 2000; ++i) {
    sim::stepFrame();
    sim::clearTrace();
  }
  // A copy made per frame and never released would add 2000 x 4 KB here.
  EXPECT_LT(heapInUse(), before + 64 * 1024);
  // And the text reached the host whole in the last frame.
  sim::stepFrame();
  bool seen = false;
  for (const auto& op : sim::trace()) seen = seen || (op.hasText && op.text == text);
  EXPECT_TRUE(seen);
}

TEST_F(Runtime, UnloadStopsTheScript) {
  start(testFile(true, "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"));
  frames(2);
  sim::unregisterScript();
  const auto from = mark();
  frames(5);
  EXPECT_EQ(mark(), from);
}

}  // namespace
}  // namespace corvantide

namespace corvantide {
namespace {

// A recording host reads a pushed text only at the addresses of the messages: every level's text
// is found at the address its subtitle pushes, and an address inside a text, or just past the
// last, is no text.
TEST(Messages, ATextIsReadOnlyAtTheAddressASubtitlePushed) {
  for (const auto button : allButtons) {
    for (int level = 1; level <= maxLevel; ++level) {
      sim::clearTrace();
      showLevel(button, level);
      // The push after the native that takes the subtitle's text.
      std::uint64_t pushed = 0;
      const auto& ops = sim::trace();
      for (std::size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].kind == sim::OpKind::nativeInit &&
            ops[i].value == addTextComponentSubstringPlayerName.hash)
          pushed = ops[i + 1].value;
      const std::string expected =
          std::string("Hash ") + buttonLetter(button) + " Level " + std::to_string(level);
      ASSERT_NE(messageTextAt(pushed), nullptr) << expected;
      EXPECT_EQ(std::string(messageTextAt(pushed)), expected);
      EXPECT_EQ(messageTextAt(pushed + 1), nullptr);
      EXPECT_EQ(messageTextAt(pushed - 1), nullptr);
      if (button == Button::A && level == maxLevel) {
        EXPECT_EQ(messageTextAt(pushed + 16), nullptr);  // just past the last
      }
    }
  }
  EXPECT_EQ(messageTextAt(0), nullptr);
  EXPECT_EQ(messageTextAt(~std::uint64_t{0}), nullptr);
}

}  // namespace
}  // namespace corvantide
