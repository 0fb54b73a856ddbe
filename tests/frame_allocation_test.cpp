// The frame must not allocate, text arguments included: the plugin runs the loop list every frame
// for hours inside the host, and the whole frame (key reads, pad polls, holds, once-lists,
// messages) from the first one on. This program replaces the global operator new to count
// allocations, and binds the host seam to a host that counts the native operations and the stamp
// checks and answers the pad and the on/off key from a few values (files are real).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "exec/executor.h"
#include "exec/prepared.h"
#include "host/fixed_natives.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "platform/sim/host_files.h"
#include "runtime/faults.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "runtime/plugin_state.h"
#include "runtime/script.h"
#include "tests/support/heap_counter.h"

namespace corvantide {

namespace {
struct NativeCounts {
  std::size_t inits = 0, pushes = 0, calls = 0, stamps = 0, faults = 0, logWrites = 0;
};
std::uint64_t faultingHash = 0;  // the native that faults (0: none)
NativeCounts counts;
std::uint64_t resultSlot = 0;
std::uint64_t pendingHash = 0, lastPush = 0;
std::array<bool, 4> padDown{};  // by Button
std::uint32_t clock = 0;        // 16 ms a frame

bool padAnswer() {
  for (const auto button : allButtons)
    if (lastPush == static_cast<std::uint32_t>(padControlIds[static_cast<std::size_t>(button)]))
      return padDown[static_cast<std::size_t>(button)];
  return false;
}
}  // namespace

namespace host {
void scriptWait(std::uint32_t ms) { clock += ms == 0 ? 16 : ms; }
void nativeInit(std::uint64_t hash) {
  ++counts.inits;
  pendingHash = hash;
}
void nativePush64(std::uint64_t value) {
  ++counts.pushes;
  lastPush = value;
}
std::uint64_t* nativeCall() {
  ++counts.calls;
  if (pendingHash == faultingHash) {  // stopped as the Windows binding stops a fault
    ++counts.faults;
    nativeFaulted(NativeFault{FaultKind::accessViolation, FaultAccess::write, 5});
    return nullptr;
  }
  resultSlot = pendingHash == isControlPressed.hash && padAnswer() ? 1 : 0;
  return &resultSlot;
}
std::int16_t asyncKeyState(std::uint32_t) { return 0; }
std::int16_t keyScan(char c) { return static_cast<std::int16_t>(c); }
std::uint32_t tickCount() { return clock; }
const std::string configPath = "./Corvantide.ini";
bool makeReadOnly(void*, std::size_t) { return false; }
FileState fileState(const char* path) { return hostfiles::fileState(path); }
bool renameNoReplace(const char* from, const char* to) {
  return hostfiles::renameNoReplace(from, to);
}
bool readWholeFile(const char* path, ReadStorage& into) {
  return hostfiles::readWholeFile(path, into);
}
bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  return hostfiles::writeWholeFile(path, data, size);
}
std::optional<FileStamp> fileStamp(const char* path) {
  ++counts.stamps;
  return hostfiles::fileStamp(path);
}
// The log kept for faults: each write counted, nothing kept.
bool openLogForFaults(const char*) { return true; }
bool writeLogAt(std::uint64_t, const char*, std::size_t) noexcept {
  ++counts.logWrites;
  return true;
}
void closeLogForFaults() noexcept {}
}  // namespace host

namespace {

// A fresh working folder for the default file, removed afterwards.
class FrameAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/corvantide-alloc-XXXXXX";
    ASSERT_NE(::mkdtemp(path), nullptr);
    folder_ = path;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    loadConfiguration();  // writes the default file, then loads it
    ASSERT_EQ(loopList.size(), 3u);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  // Runs `frames` frames after a first one (which may size what it reuses); returns the
  // allocations made by those frames.
  static std::size_t allocationsOver(int frames) {
    (void)runLoopList();
    counts = {};
    const auto before = test::allocationCount();
    for (int frame = 0; frame < frames; ++frame) (void)runLoopList();
    return test::allocationCount() - before;
  }

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(FrameAllocations, TheCounterSeesAllocations) {
  const auto before = test::allocationCount();
  auto* block = new std::string(100, 'x');  // a heap block of its own, beyond the small buffer
  EXPECT_GE(test::allocationCount() - before, 2u);
  delete block;
}

TEST_F(FrameAllocations, DefaultLoopListAllocatesNothing) {
  EXPECT_EQ(allocationsOver(1000), 0u);
  // The frames did run: three calls, each with the three context queries.
  EXPECT_EQ(counts.calls, 1000u * 3 * 4);
}

TEST_F(FrameAllocations, AReloadAllocatesOnlyWhatTheCallsOwn) {
  // Reloading the same file reuses the catalogue tables and kept text, the call lists and the
  // prepared lists. What it allocates is what each call owns afresh: its argument list (one
  // block, at its size), each argument text too long for the string's own buffer, and the copy
  // of each such text that a CHAR parameter pushes.
  const auto shortText = std::string().capacity();
  std::size_t expected = 0;
  forEachCallList([&](ListId, const CallList& list) {
    for (const auto& call : list) {
      if (!call.args.empty()) ++expected;
      const auto params = paramsOf(signatures.find(call.hash)->second).params;
      for (std::size_t arg = 0; arg < call.args.size(); ++arg)
        if (call.args[arg].size() > shortText) expected += params[arg] == ParamType::CHAR ? 2u : 1u;
    }
  });
  // The default file: five calls with arguments; GADGET_PARACHUTE, and RADIO_01_CLASS_ROCK with
  // its copy.
  ASSERT_EQ(expected, 5u + 1 + 2);
  // And the log of the load, whose text is made afresh each time (the record of a clean file
  // holds no message, so it allocates nothing): at most what writing it alone costs.
  const auto beforeLog = test::allocationCount();
  writeLoadLog();
  const auto logAllocations = test::allocationCount() - beforeLog;
  EXPECT_LE(logAllocations, 32u);
  for (int reload = 0; reload < 3; ++reload) {
    const auto before = test::allocationCount();
    loadConfiguration();
    const auto made = test::allocationCount() - before;
    EXPECT_GE(made, expected) << "reload " << reload;
    EXPECT_LE(made, expected + logAllocations) << "reload " << reload;
  }
  ASSERT_EQ(names.size(), 6673u);
}

TEST_F(FrameAllocations, MixedArgumentKindsAllocateNothing) {
  loopList.clear();
  readCallSections(
      "[HASH_LOOP]\n"
      "SET_ENTITY_HEALTH(ped, 200, 0, WEAPON_PISTOL)\n"
      "SET_ENTITY_COORDS_NO_OFFSET(player, -1034.6, 1e3, 0x1p3, false, TRUE, 1)\n"
      "GIVE_WEAPON_TO_PED(ped, 0x1B06D571, 250, false, true)\n"
      "SET_ENTITY_MAX_SPEED(12345, 80.0)\n"
      "SET_PLAYER_WANTED_LEVEL(player, 0, false)\n"
      "SET_RADIO_TO_STATION_NAME(RADIO_01_CLASS_ROCK)\n"
      "ADD_ENTITY_TO_AUDIO_MIX_GROUP(vehicle, a text long enough to live on the heap, 0.5)\n");
  prepareCallLists();
  ASSERT_EQ(loopList.size(), 7u);
  EXPECT_EQ(allocationsOver(1000), 0u);
  EXPECT_EQ(counts.calls, 1000u * 7 * 4);
  EXPECT_EQ(counts.pushes, 1000u * (7 * 2 + 4 + 7 + 5 + 2 + 3 + 1 + 3));
}

TEST_F(FrameAllocations, OutArgumentsAllocateNothing) {
  loopList.clear();
  readCallSections(
      "[HASH_LOOP]\n"
      "DELETE_VEHICLE(&vehicle)\n"
      "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\n"
      "GET_CURRENT_PED_WEAPON(ped, &WEAPON_PISTOL, true)\n");
  prepareCallLists();
  ASSERT_EQ(loopList.size(), 3u);
  ASSERT_FALSE(runLoopList().failure.has_value());
  EXPECT_EQ(allocationsOver(1000), 0u);
  EXPECT_EQ(counts.calls, 1000u * 3 * 4);
  EXPECT_EQ(counts.pushes, 1000u * (3 * 2 + 1 + 6 + 3));
}

TEST_F(FrameAllocations, AListThatFailsToConvertAllocatesNothing) {
  loopList.clear();
  readCallSections("[HASH_LOOP]\nSET_TIME_SCALE(fast)\nSET_CLOCK_TIME(12, 30, 0)\n");
  prepareCallLists();
  ASSERT_EQ(loopList.size(), 2u);
  ASSERT_TRUE(runLoopList().failure.has_value());
  EXPECT_EQ(allocationsOver(1000), 0u);
  EXPECT_EQ(counts.calls, 1000u * 3);  // the context queries of the failing call only
}

// A list with a line that faults: the frame of the fault (the log's line written through the
// handle kept since the load, the subtitle, the rest of the list dropped, the line set aside)
// and the frames after it allocate nothing; so does a frame whose own native faults.
TEST_F(FrameAllocations, FramesWithAFaultAllocateNothing) {
  loopList.clear();
  readCallSections(
      "[HASH_LOOP]\n"
      "CLEAR_PED_TASKS(ped)\n"
      "GET_PED_NEARBY_VEHICLES(ped, 5)\n"
      "INVALIDATE_IDLE_CAM()\n");
  prepareCallLists();
  prepareFaultReports();  // what a load makes ready: the likely causes
  keepLogForFaults(loadLogPath(), 0);
  ASSERT_EQ(loopList.size(), 3u);
  ScriptState state;
  state.enabled = true;
  runFrame(state);                    // sizes what it reuses (nothing faults yet)
  faultingHash = 0xCFF869CBFA210D82;  // GET_PED_NEARBY_VEHICLES
  counts = {};
  auto before = test::allocationCount();
  for (int frame = 0; frame < 100; ++frame) runFrame(state);
  EXPECT_EQ(test::allocationCount() - before, 0u);
  EXPECT_EQ(counts.faults, 1u);     // once: the line is set aside after it
  EXPECT_EQ(counts.logWrites, 1u);  // its line in the log
  EXPECT_TRUE(preparedList(loopListId).calls[1].faulted);
  // The frame of the fault: the polls, the list up to the fault, the subtitle's three natives;
  // then 99 frames of the polls and the two other calls.
  EXPECT_EQ(counts.calls, 4u + 2 * 4 + 3 + 99u * (4 + 2 * 4));

  // The plugin's own native: the context fetch faults every frame; each ends the frame's work.
  faultingHash = playerId.hash;
  counts = {};
  before = test::allocationCount();
  for (int frame = 0; frame < 100; ++frame) runFrame(state);
  EXPECT_EQ(test::allocationCount() - before, 0u);
  EXPECT_EQ(counts.faults, 100u);
  EXPECT_EQ(counts.logWrites, 100u);  // nine more lines, then the count line rewritten
  faultingHash = 0;
}

// reloadonsave: the whole frame (runFrame), switched on, 60 frames a second. The frames that ask
// for the file's stamp allocate nothing, nor do the frames after a reload once the first of them
// has run (the reload itself may allocate: it reads the file).
TEST_F(FrameAllocations, ReloadOnSaveFramesAllocateNothing) {
  const auto save = [](const char* loop) {
    std::ofstream(host::configPath, std::ios::binary)
        << "[Settings]\nreloadonsave=true\n[HASH_LOOP]\n"
        << loop << "\n[NATIVES]\n INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
        << " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n";
  };
  save("INVALIDATE_IDLE_CAM()");
  loadConfiguration();
  ASSERT_EQ(loopList.size(), 1u);
  ScriptState state;
  state.enabled = true;
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) runFrame(state);  // the host's yield moves the clock 16 ms
  };
  frames(1);
  counts = {};
  auto before = test::allocationCount();
  frames(600);  // 9.6 s
  EXPECT_EQ(test::allocationCount() - before, 0u);
  EXPECT_GE(counts.stamps, 9u);             // the stamp was asked for in these frames
  EXPECT_EQ(counts.calls, 600u * (4 + 4));  // the four pad polls, the context and the call

  const auto loads = loadRecord.number;
  save("CLEAR_PED_TASKS(ped)");  // another size: another stamp, whatever the clock of the disk
  for (int i = 0; i < 150 && loadRecord.number == loads; ++i) frames(1);  // within 2.4 s
  ASSERT_EQ(loadRecord.number, loads + 1) << "the save was not reloaded";
  frames(1);
  counts = {};
  before = test::allocationCount();
  frames(600);
  EXPECT_EQ(test::allocationCount() - before, 0u);
  EXPECT_GE(counts.stamps, 9u);
  EXPECT_EQ(loadRecord.number, loads + 1);       // one reload per save
  EXPECT_EQ(counts.pushes, 600u * (8 + 2 + 1));  // the polls, the context, CLEAR_PED_TASKS(ped)
}

TEST_F(FrameAllocations, WholeFramesPressingAndHoldingEveryButtonAllocateNothing) {
  // A plugin just started and switched on: button records fresh, nothing polled yet.
  resetPluginState();
  loadConfiguration();
  ASSERT_EQ(onceList(Button::B, 2).size(), 2u);
  ScriptState state;
  state.enabled = true;
  counts = {};
  std::size_t frames = 0;
  const auto before = test::allocationCount();
  // Every button alone, then all four at once, held to each level in turn (up to past 10 s)
  // and let go: level messages, the once-lists of every level, A's pause of the loop list.
  for (int holdSeconds = 1; holdSeconds <= 11; ++holdSeconds) {
    for (std::size_t pattern = 0; pattern <= allButtons.size(); ++pattern) {
      for (std::size_t b = 0; b < padDown.size(); ++b)
        padDown[b] = pattern == allButtons.size() || pattern == b;
      const int holdFrames = (holdSeconds * 1000 + 500) / 16;
      for (int frame = 0; frame < holdFrames; ++frame, ++frames) runFrame(state);
      padDown.fill(false);
      for (int frame = 0; frame < 3; ++frame, ++frames) runFrame(state);
    }
  }
  EXPECT_EQ(test::allocationCount() - before, 0u);
  EXPECT_TRUE(state.enabled);
  EXPECT_GT(frames, 10000u);
  // Four polls a frame, and the level messages and once-lists did run (B2 has two calls).
  EXPECT_GT(counts.calls, frames * 4 + 1000);
}

}  // namespace
}  // namespace corvantide
