// Fault injection: the files players really have, file-system faults, and every malformed number
// form in every list, each played through the real frame loop on the simulated script fiber.
// For each: the frames go on, the player's file is never changed, and the heap (counted by this
// executable's own operator new) does not grow from frame to frame once warmed up.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "config/default_file.h"
#include "config/settings.h"
#include "exec/executor.h"
#include "fuzz/checks/config_check.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/buttons.h"
#include "runtime/loader.h"
#include "runtime/script.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/heap_counter.h"
#include "tests/support/sanitizers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sha256.h"

#ifdef CORVANTIDE_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace corvantide {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using sim::OpKind;

constexpr const char* fileName = "Corvantide.ini";
constexpr std::uint32_t keyF5 = 0x74, keyF6 = 0x75;
constexpr const char* defaultFileSha256 =
    "34aebd9d8080d8c52b709e0518ebe96d352defeb4cde59084bdbd447704f40e5";

constexpr NativeHash idleCam = 0xF4F2C0D4EE209E20;       // INVALIDATE_IDLE_CAM()
constexpr NativeHash vehicleIdle = 0x9E4CFFF989258472;   // INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()
constexpr NativeHash advanceClock = 0xC8CA9670B9D83B3B;  // ADVANCE_CLOCK_TIME_TO(int, int, int)
constexpr NativeHash wantedLevel =
    0x39FF19C64EF7DA5B;                             // SET_PLAYER_WANTED_LEVEL(Player, int, BOOL)
constexpr NativeHash heading = 0x8E2530AA8ADA980E;  // SET_ENTITY_HEADING(Entity, float)
constexpr NativeHash removeWeapon = 0x4899CB088EDF59B8;  // REMOVE_WEAPON_FROM_PED(Ped, Hash)

// Natives the plugin calls by itself (button polls, subtitles, player context), not from a list.
bool isPluginNative(NativeHash hash) {
  return hash == 0xF3A21BCD95725A4A || hash == 0xB87A37EEB7FAA67D || hash == 0x6C188BE134E074AA ||
         hash == 0x9D77056A530643F6 || hash == playerId.hash || hash == playerPedId.hash ||
         hash == getVehiclePedIsIn.hash;
}

constexpr std::string_view catalogue =
    "[NATIVES]\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()=0x9E4CFFF989258472\n"
    " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " SET_PLAYER_WANTED_LEVEL(Player player, int wantedLevel, BOOL disableNoMission)="
    "0x39FF19C64EF7DA5B\n"
    " SET_ENTITY_HEADING(Entity entity, float heading)=0x8E2530AA8ADA980E\n"
    " REMOVE_WEAPON_FROM_PED(Ped ped, Hash weaponHash)=0x4899CB088EDF59B8\n";

// The hour argument that marks the once-list of a button and level in the test files: 1 to 40.
std::size_t onceMark(Button button, int level) {
  return static_cast<std::size_t>(10 * static_cast<int>(button) + level);
}

std::vector<std::size_t> allOnceMarks() {
  std::vector<std::size_t> marks;
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level) marks.push_back(onceMark(button, level));
  return marks;
}

// A file whose loop list holds `loopCalls` and whose every once-list starts with
// ADVANCE_CLOCK_TIME_TO(mark, 0, 0) followed by `onceTail` (LF line ends).
std::string testFile(std::string_view loopCalls, std::string_view onceTail = "") {
  std::string text = "[Settings]\nmodactivatekey=F6\ndefaultenabled=false\n\n[HASH_LOOP]\n";
  text += loopCalls;
  text += "\n";
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level) {
      text += std::string("[HASH_ONCE_") + buttonLetter(button) + std::to_string(level) + "]\n";
      text += "ADVANCE_CLOCK_TIME_TO(" + std::to_string(onceMark(button, level)) + ", 0, 0)\n";
      text += onceTail;
      text += "\n";
    }
  return text + std::string(catalogue);
}

const std::string& baseFile() {
  static const std::string text =
      testFile("INVALIDATE_IDLE_CAM()\nSET_RADIO_TO_STATION_NAME(RADIO_01_CLASS_ROCK)\n");
  return text;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What the host saw, counted into containers whose keys are all known after one warm-up cycle,
// so counting does not itself grow the heap.
struct Tally {
  std::uint64_t frames = 0;  // frames the script began (its scriptWait(0) calls)
  std::map<NativeHash, std::uint64_t> invoked;
  std::map<NativeHash, std::array<std::uint64_t, 4>> dropped;  // by pushes made before the stop
  std::array<std::uint64_t, 64> onceMarks{};  // ADVANCE_CLOCK_TIME_TO invoked, by hour
  std::map<std::string, std::uint64_t, std::less<>> subtitles;

  std::uint64_t listCalls() const {
    std::uint64_t total = 0;
    for (const auto& [hash, count] : invoked) total += count;
    return total;
  }
  std::uint64_t droppedCalls(NativeHash hash) const {
    const auto found = dropped.find(hash);
    if (found == dropped.end()) return 0;
    std::uint64_t total = 0;
    for (const auto count : found->second) total += count;
    return total;
  }
  std::uint64_t invokedCalls(NativeHash hash) const {
    const auto found = invoked.find(hash);
    return found == invoked.end() ? 0 : found->second;
  }
  std::uint64_t shown(std::string_view text) const {
    const auto found = subtitles.find(text);
    return found == subtitles.end() ? 0 : found->second;
  }
  // What happened since `before`.
  Tally since(const Tally& before) const {
    Tally diff = *this;
    diff.frames -= before.frames;
    for (auto& [hash, count] : diff.invoked) count -= before.invokedCalls(hash);
    for (auto& [hash, counts] : diff.dropped)
      if (const auto found = before.dropped.find(hash); found != before.dropped.end())
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i] -= found->second[i];
    for (std::size_t i = 0; i < diff.onceMarks.size(); ++i)
      diff.onceMarks[i] -= before.onceMarks[i];
    for (auto& [text, count] : diff.subtitles) count -= before.shown(text);
    return diff;
  }
};

// The game: the plugin's script on the simulated fiber, driven frame by frame. The trace is
// tallied and cleared after every frame.
class Game {
 public:
  explicit Game(std::uint32_t frameMs) {
    sim::controls().recordQueries = false;
    sim::controls().frameMs = frameMs;
  }
  ~Game() { sim::unregisterScript(); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void start() {
    sim::registerScript(&scriptMain);
    step();  // the script loads its configuration and yields for its first frame
  }
  void step() {
    sim::stepFrame();
    ++steps_;
    tallyFrame();
    sim::clearTrace();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) step();
  }
  void runFor(std::uint32_t ms) {
    const auto start = sim::now();
    while (sim::now() - start < ms) step();
  }
  // Presses a key for one frame and lets any 1000 ms message pause run out.
  void tapKey(std::uint32_t key) {
    sim::controls().keysDown[key] = true;
    step();
    sim::controls().keysDown[key] = false;
    runFor(1000 + sim::controls().frameMs);
  }
  // Holds all four buttons into `level` and lets go; a few frames of loop list follow.
  void holdAllButtons(int level) {
    for (const auto button : allButtons) sim::controls().padPressed[controlId(button)] = true;
    step();
    const auto pressed = sim::now();
    while (sim::now() - pressed <= static_cast<std::uint32_t>(level) * 1000) step();
    for (const auto button : allButtons) sim::controls().padPressed[controlId(button)] = false;
    frames(4);
  }
  // Every level of every button once: each once-list runs once, the loop list in between.
  void cycle() {
    for (int level = 1; level <= maxLevel; ++level) holdAllButtons(level);
  }

  const Tally& tally() const { return tally_; }
  std::uint64_t steps() const { return steps_; }

 private:
  void tallyFrame() {
    for (const auto& op : sim::trace()) {
      switch (op.kind) {
        case OpKind::scriptWait: tally_.frames += op.value == 0; break;
        case OpKind::nativeInit:
          if (pending_ && !isPluginNative(pendingHash_))
            ++tally_.dropped[pendingHash_][std::min<std::size_t>(pushes_, 3)];
          pending_ = true;
          pendingHash_ = op.value;
          pushes_ = 0;
          break;
        case OpKind::nativePush64:
          if (pushes_ == 0) firstPush_ = op.value;
          ++pushes_;
          if (pendingHash_ == 0x6C188BE134E074AA && op.hasText) ++tally_.subtitles[op.text];
          break;
        case OpKind::nativeCall:
          pending_ = false;
          if (isPluginNative(op.value)) break;
          ++tally_.invoked[op.value];
          if (op.value == advanceClock && firstPush_ < tally_.onceMarks.size())
            ++tally_.onceMarks[firstPush_];
          break;
        default: break;
      }
    }
  }

  Tally tally_;
  std::uint64_t steps_ = 0;
  bool pending_ = false;
  NativeHash pendingHash_ = 0;
  std::size_t pushes_ = 0;
  std::uint64_t firstPush_ = 0;
};

// What a session should show.
struct Expect {
  std::uint32_t key = 0;  // the on/off key the file gives; 0: the plugin cannot switch on
  bool loopList = false;  // INVALIDATE_IDLE_CAM runs from the loop list
  std::vector<std::size_t> onceMarks;  // the once-list marks each cycle must run, once each
};

// The names and sizes of everything in the working folder, to see that nothing was added (but the
// plugin's own log, rewritten at every load).
std::map<std::string, std::uintmax_t> folderContents() {
  std::map<std::string, std::uintmax_t> contents;
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    if (entry.path().filename() != "Corvantide.log")
      contents[entry.path().filename().string()] =
          entry.is_regular_file() ? entry.file_size() : static_cast<std::uintmax_t>(-1);
  return contents;
}

// Plays a session on whatever the working folder holds: five frames off, the wrong key, the
// right key, a warm-up cycle, a measured cycle, and the switch-off. Returns what went wrong.
std::vector<std::string> playSession(const Expect& expect, std::uint32_t frameMs = 100) {
  std::vector<std::string> problems;
  const auto check = [&](bool ok, const std::string& what) {
    if (!ok) problems.push_back(what);
  };
  Game game(frameMs);
  game.start();
  game.frames(5);
  check(game.tally().listCalls() == 0, "lists ran while the plugin was off");

  const std::uint32_t otherKey = expect.key == keyF6 ? keyF5 : keyF6;
  game.tapKey(otherKey);
  check(game.tally().shown("Mod Enabled") == 0, "a key that is not the on/off key switched on");
  if (expect.key != 0) {
    game.tapKey(expect.key);
    check(game.tally().shown("Mod Enabled") == 1, "the on/off key did not switch the plugin on");
  }

  game.cycle();  // warm-up: every container and every list has met its largest use
  const auto before = game.tally();
  const auto stepsBefore = game.steps();
  const auto heapBefore = test::heapInUse();
  game.cycle();
  const auto heapAfter = test::heapInUse();
  const auto measured = game.tally().since(before);

  check(heapAfter == heapBefore,
        "heap grew over a cycle of " + std::to_string(game.steps() - stepsBefore) +
            " frames: " + std::to_string(heapBefore.bytes) + " bytes in " +
            std::to_string(heapBefore.blocks) + " blocks, then " + std::to_string(heapAfter.bytes) +
            " bytes in " + std::to_string(heapAfter.blocks));
  check(measured.frames == game.steps() - stepsBefore,
        "the script ran " + std::to_string(measured.frames) + " frames in " +
            std::to_string(game.steps() - stepsBefore) + " host frames");
  check((measured.invokedCalls(idleCam) > 0) == expect.loopList,
        "the loop list ran " + std::to_string(measured.invokedCalls(idleCam)) + " times");
  for (std::size_t mark = 0; mark < measured.onceMarks.size(); ++mark) {
    const bool wanted =
        std::find(expect.onceMarks.begin(), expect.onceMarks.end(), mark) != expect.onceMarks.end();
    check(measured.onceMarks[mark] == (wanted ? 1U : 0U),
          "once-list mark " + std::to_string(mark) + " ran " +
              std::to_string(measured.onceMarks[mark]) + " times in a cycle");
  }

  if (expect.key != 0) {
    game.tapKey(expect.key);
    check(game.tally().shown("Mod Disabled") == 1, "the on/off key did not switch the plugin off");
    const auto off = game.tally().listCalls();
    game.frames(20);
    check(game.tally().listCalls() == off, "lists ran after the switch-off");
  }
  return problems;
}

void expectNoProblems(const std::vector<std::string>& problems) {
  for (const auto& problem : problems) ADD_FAILURE() << problem;
}

// Runs a session in a child process that cannot write where root could (for permission faults).
bool playSessionUnprivileged(const Expect& expect) {
  return test::runUnprivileged([&] {
           test::resetPluginState();
           const auto problems = playSession(expect);
           for (const auto& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
           return problems.empty();
         }) == 0;
}

class FaultInjection : public ::testing::Test {
 protected:
  test::ScratchDir dir;
};

// --- Files players have ---

struct FileCase {
  const char* name;
  std::string bytes;
  Expect expect;
  std::uint32_t frameMs = 100;
};

std::vector<FileCase> fileCases() {
  const Expect asWritten{keyF6, true, allOnceMarks()};
  const auto& lf = baseFile();
  std::string mixed;
  bool crlf = false;
  for (const char c : lf) {
    if (c == '\n' && (crlf = !crlf)) mixed += '\r';
    mixed += c;
  }
  std::string millionLines = lf;
  {
    // A million lines in the loop section that no reader takes, before its real calls.
    constexpr std::string_view filler[] = {"",
                                           "filler text",
                                           "; remark",
                                           "NOT_A_NATIVE(1, 2)",
                                           "  key=value",
                                           "[NOT_A_SECTION]",
                                           "[HASH_LOOP]"};
    std::string lines;
    for (std::size_t i = 0; i < 1000000; ++i) {
      lines += filler[i % std::size(filler)];
      lines += '\n';
    }
    lines += "[HASH_LOOP]\n";
    millionLines.insert(millionLines.find("INVALIDATE_IDLE_CAM()"), lines);
  }
  const std::string tenMegabytes(10 << 20, 'A');
  return {
      {"LF", lf, asWritten},
      {"CR LF", replaceAll(lf, "\n", "\r\n"), asWritten},
      {"CR LF and LF mixed", mixed, asWritten},
      // Notepad's "UTF-8 with BOM": the mark is skipped, so [Settings] on the first line counts.
      {"byte-order mark", "\xEF\xBB\xBF" + lf, asWritten},
      // Lone CRs end no line: the file is one line, a header; nothing but the F5 default.
      {"lone CR", replaceAll(lf, "\n", "\r"), {keyF5, false, {}}},
      {"NUL bytes",
       replaceAll(replaceAll(lf, "RADIO_01", "RADIO\0_01"sv), "[NATIVES]\n",
                  "\0\0\0\n[NATIVES]\n\0 X(int a)=0x1\n"sv),
       asWritten},
      {"invalid UTF-8",
       replaceAll(
           lf, "RADIO_01_CLASS_ROCK)\n",
           "RADIO_\xFF\xFE\xC3\x28)\n\xC3\x28(1)\nREMOVE_WEAPON_FROM_PED(ped, \x80\xE9t\xE9)\n"
           "[\xFF\xFE]\n \xC3\x28(int a)=0x5\n[HASH_LOOP]\n"),
       asWritten},
      {"a 10 MB line", replaceAll(lf, "RADIO_01_CLASS_ROCK", tenMegabytes) + tenMegabytes,
       asWritten, 500},
      {"a million lines", millionLines, asWritten},
  };
}

TEST_F(FaultInjection, FilesPlayersHaveArePlayedAndNeverChanged) {
  for (const auto& c : fileCases()) {
    SCOPED_TRACE(c.name);
    test::ScratchDir caseDir;
    test::startFresh();
    test::writeFile(fileName, c.bytes);
    const auto contents = folderContents();
    const auto started = std::chrono::steady_clock::now();
    expectNoProblems(playSession(c.expect, c.frameMs));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(test::readFile(fileName) == c.bytes) << "the player's file was changed";
    EXPECT_EQ(folderContents(), contents);
    std::printf("[ case     ] %-20s %9zu bytes  %.2f s\n", c.name, c.bytes.size(), took.count());
  }
}

TEST_F(FaultInjection, TheLineEndsOfAFileDoNotChangeWhatItLoads) {
  const auto load = [](const std::string& bytes) {
    test::ScratchDir caseDir;
    test::startFresh();
    test::writeFile(fileName, bytes);
    startScript();
    std::vector<CallList> lists{loopList};
    for (const auto& buttonLists : onceLists)
      lists.insert(lists.end(), buttonLists.begin(), buttonLists.end());
    // Where a line begins moves with its line ends; what is called does not.
    for (auto& list : lists)
      for (auto& call : list) call.lineStart = 0;
    return std::pair(lists, settings.modActivateKey);
  };
  const auto lf = load(baseFile());
  ASSERT_EQ(lf.first[0].size(), 2u);
  EXPECT_EQ(load(replaceAll(baseFile(), "\n", "\r\n")), lf);
}

// A catalogue of 60,000 entries (about 2.7 MB) where every name and many hashes are defined
// twice or more, with calls to some of the names in every list: large enough for the reader's
// path for tables that do not fit in the caches, where the last entry must still win.
std::string largeCatalogueFile() {
  constexpr std::string_view paramLists[] = {
      "",           "int a", "Ped p, float x", "const char* s", "Hash h, BOOL b, Entity e",
      "Vehicle v,", "Any* p"};
  std::string text = "[Settings]\nmodactivatekey=F6\n[CATALOGUE]\n";
  for (std::uint64_t k = 0; k < 60000; ++k) {
    text += " NATIVE_" + std::to_string(k % 25000) + "(";
    text += paramLists[k % std::size(paramLists)];
    char hash[24];
    std::snprintf(hash, sizeof hash, ")=0x%016llX\n",
                  static_cast<unsigned long long>((k % 41000) * 0x9E3779B97F4A7C15ULL));
    text += hash;
  }
  text += "[HASH_LOOP]\nNATIVE_7()\nNATIVE_24999(1, 2, 3)\n";
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level)
      text += std::string("[HASH_ONCE_") + buttonLetter(button) + std::to_string(level) +
              "]\nNATIVE_" + std::to_string(level * 997 + static_cast<int>(button)) + "(x, 1)\n";
  return text;
}

// The whole-file readers take shortcuts for speed; on every file above, and on one large enough
// for the path for large tables, a load still equals the plain line-by-line reading.
TEST_F(FaultInjection, FilesLoadExactlyAsTheyReadLineByLine) {
  auto cases = fileCases();
  cases.push_back({"a 2.7 MB catalogue, redefinitions", largeCatalogueFile(), {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir caseDir;
    test::startFresh();
    test::writeFile(fileName, c.bytes);
    loadConfiguration();
    const auto problem = fuzz::checkLoadIsLineByLine(c.bytes, false);
    EXPECT_FALSE(problem) << *problem;
  }
  EXPECT_GT(largeCatalogueFile().size(), 2u * 1024 * 1024);  // past the reader's cached-table size
}

// --- File-system faults ---

TEST_F(FaultInjection, MissingFileIsWrittenWholeAndPlayed) {
  // The default file: F5; its loop list starts with INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE and
  // INVALIDATE_IDLE_CAM; B2 holds ADVANCE_CLOCK_TIME_TO(12, 0, 0).
  expectNoProblems(playSession({keyF5, true, {12}}));
  EXPECT_EQ(test::sha256Hex(test::readFile(fileName)), defaultFileSha256);
  EXPECT_EQ(folderContents().size(), 1u);
}

TEST_F(FaultInjection, FolderNamedLikeTheFileIsLeftAloneAndTheFramesGoOn) {
  fs::create_directory(fileName);
  expectNoProblems(playSession({0, false, {}}));
  EXPECT_TRUE(fs::is_directory(fileName));
  EXPECT_TRUE(fs::is_empty(fileName));
  EXPECT_EQ(folderContents().size(), 1u);
}

TEST_F(FaultInjection, ReadOnlyFolderGetsNothingWrittenAndTheFramesGoOn) {
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(playSessionUnprivileged({0, false, {}}));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(FaultInjection, FileThatCannotBeOpenedIsNeverTouched) {
  test::writeFile(fileName, baseFile());
  fs::permissions(fileName, fs::perms::none);
  const auto modified = fs::last_write_time(fileName);
  EXPECT_TRUE(playSessionUnprivileged({0, false, {}}));
  EXPECT_EQ(fs::status(fileName).permissions(), fs::perms::none);
  EXPECT_EQ(fs::last_write_time(fileName), modified);
  fs::permissions(fileName, fs::perms::owner_read);
  EXPECT_TRUE(test::readFile(fileName) == baseFile());
  EXPECT_EQ(folderContents().size(), 1u);
}

TEST_F(FaultInjection, FileDeletedBetweenLoadsIsWrittenAgainAtTheNextSwitchOn) {
  test::writeFile(fileName, baseFile());
  Game game(100);
  game.start();
  game.tapKey(keyF6);
  game.cycle();
  EXPECT_EQ(game.tally().onceMarks[onceMark(Button::A, 10)], 1u);
  game.tapKey(keyF6);  // off
  fs::remove(fileName);
  game.frames(10);
  EXPECT_FALSE(fs::exists(fileName));  // nothing is written until the next load
  game.tapKey(keyF6);                  // on: the key of the last load; the default file is written
  EXPECT_EQ(test::sha256Hex(test::readFile(fileName)), defaultFileSha256);
  EXPECT_EQ(settings.modActivateKey, keyF5);
  const auto before = game.tally();
  game.cycle();
  const auto after = game.tally().since(before);
  EXPECT_GT(after.invokedCalls(vehicleIdle), 0u);  // the default loop list
  EXPECT_EQ(after.onceMarks[12], 1u);              // the default B2 list
  EXPECT_EQ(after.onceMarks[onceMark(Button::A, 10)], 0u);
  EXPECT_EQ(after.frames, game.tally().frames - before.frames);
}

TEST_F(FaultInjection, FullDiskAtASwitchOnLeavesNoFileAndTheNextSwitchOnWritesItWhole) {
  test::writeFile(fileName, baseFile());
  Game game(100);
  game.start();
  game.tapKey(keyF6);
  game.tapKey(keyF6);  // off
  fs::remove(fileName);
  {
    test::FileSizeLimit fullDisk(100000);
    game.tapKey(keyF6);  // on: the default file cannot be written whole
    EXPECT_FALSE(fs::exists(fileName));
    EXPECT_FALSE(fs::exists(std::string(fileName) + ".tmp"));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(settings.modActivateKey, keyF6);  // nothing could be read: the key stays
    const auto before = game.tally();
    game.cycle();
    EXPECT_EQ(game.tally().since(before).listCalls(), 0u);
    EXPECT_EQ(game.tally().since(before).frames, game.tally().frames - before.frames);
    game.tapKey(keyF6);  // off
  }
  game.tapKey(keyF6);  // on again: the load retries, and the file is whole
  EXPECT_EQ(test::sha256Hex(test::readFile(fileName)), defaultFileSha256);
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(folderContents().size(), 1u);
  const auto before = game.tally();
  game.cycle();
  EXPECT_EQ(game.tally().since(before).onceMarks[12], 1u);
}

// --- Malformed numbers ---

struct MalformedCall {
  const char* call;  // the call line, with the malformed argument
  NativeHash hash;
  std::size_t pushesBefore;  // arguments pushed before the malformed one
};

TEST_F(FaultInjection, EveryMalformedNumberFormStopsEveryListAndTheGameGoesOn) {
  const MalformedCall calls[] = {
      // int (signed decimal)
      {"SET_PLAYER_WANTED_LEVEL(player, , false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, abc, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, +, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, --1, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, - 1, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, ped, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, 2147483648, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, -2147483649, false)", wantedLevel, 1},
      {"SET_PLAYER_WANTED_LEVEL(player, 99999999999999999999999, false)", wantedLevel, 1},
      // BOOL (true/false, else signed decimal)
      {"SET_PLAYER_WANTED_LEVEL(player, 1, yes)", wantedLevel, 2},
      {"SET_PLAYER_WANTED_LEVEL(player, 1, true1)", wantedLevel, 2},
      {"SET_PLAYER_WANTED_LEVEL(player, 1, )", wantedLevel, 2},
      {"SET_PLAYER_WANTED_LEVEL(player, 1, 3000000000)", wantedLevel, 2},
      // Entity (keyword, else unsigned decimal)
      {"SET_ENTITY_HEADING(peds, 1)", heading, 0},
      {"SET_ENTITY_HEADING(, 1)", heading, 0},
      {"SET_ENTITY_HEADING(4294967296, 1)", heading, 0},
      {"SET_ENTITY_HEADING(-4294967296, 1)", heading, 0},
      // float
      {"SET_ENTITY_HEADING(ped, abc)", heading, 1},
      {"SET_ENTITY_HEADING(ped, )", heading, 1},
      {"SET_ENTITY_HEADING(ped, .)", heading, 1},
      {"SET_ENTITY_HEADING(ped, --1)", heading, 1},
      {"SET_ENTITY_HEADING(ped, 1e39)", heading, 1},
      {"SET_ENTITY_HEADING(ped, -1e39)", heading, 1},
      {"SET_ENTITY_HEADING(ped, 1e-50)", heading, 1},
      {"SET_ENTITY_HEADING(ped, 0x1p200)", heading, 1},
      // Hash (hexadecimal literal)
      {"REMOVE_WEAPON_FROM_PED(ped, 0x)", removeWeapon, 1},
      {"REMOVE_WEAPON_FROM_PED(ped, 0XG)", removeWeapon, 1},
      {"REMOVE_WEAPON_FROM_PED(ped, 0x100000000)", removeWeapon, 1},
      {"REMOVE_WEAPON_FROM_PED(ped, 0x1FFFFFFFFFFFFFFFF)", removeWeapon, 1},
  };
  // Malformed numbers outside the lists: a catalogue hash and once-section levels. The lines are
  // skipped, the sections ignored, and the rest of the file loads.
  const std::string outsideLists =
      " BROKEN(int a)=0xZZ\n BROKEN(int a)=0x1FFFFFFFFFFFFFFFF\n[HASH_ONCE_B]\nBROKEN(1)\n"
      "[HASH_ONCE_Y99999999999]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_X-1]\nINVALIDATE_IDLE_CAM()\n";
  const auto fileFor = [&](const MalformedCall& c) {
    return testFile(std::string("INVALIDATE_IDLE_CAM()\n") + c.call +
                        "\nINVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()\n",
                    std::string(c.call) + "\nINVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()\n") +
           outsideLists;
  };

  Game game(100);
  test::writeFile(fileName, fileFor(calls[0]));
  game.start();
  game.tapKey(keyF6);
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    const auto bytes = fileFor(c);
    test::writeFile(fileName, bytes);
    game.tapKey(keyF6);  // off
    game.tapKey(keyF6);  // on: reload
    ASSERT_EQ(loopList.size(), 3u);
    game.cycle();  // warm-up
    const auto before = game.tally();
    const auto stepsBefore = game.steps();
    const auto heapBefore = test::heapInUse();
    game.cycle();
    const auto heapAfter = test::heapInUse();
    const auto measured = game.tally().since(before);
    EXPECT_EQ(heapAfter, heapBefore) << heapBefore.bytes << " bytes, then " << heapAfter.bytes;
    EXPECT_EQ(measured.frames, game.steps() - stepsBefore);
    // Every run: the first call made, the malformed one begun and dropped at its argument, the
    // third never reached. The once-lists ran once each, the loop list in every other frame.
    const auto loopRuns = measured.invokedCalls(idleCam);
    EXPECT_GT(loopRuns, 0u);
    for (const auto mark : allOnceMarks()) EXPECT_EQ(measured.onceMarks[mark], 1u) << mark;
    EXPECT_EQ(measured.invokedCalls(c.hash), 0u);
    EXPECT_EQ(measured.invokedCalls(vehicleIdle), 0u);
    ASSERT_TRUE(measured.dropped.contains(c.hash));
    EXPECT_EQ(measured.dropped.at(c.hash)[c.pushesBefore], loopRuns + 40);
    EXPECT_EQ(measured.droppedCalls(c.hash), loopRuns + 40);
    EXPECT_TRUE(test::readFile(fileName) == bytes);
  }
}

// --- The sanitizers see the whole heap ---

#ifdef CORVANTIDE_TEST_ASAN
// After the script fiber has yielded, LeakSanitizer must still scan the host's stack: an object
// only the host's stack refers to is no leak.
TEST_F(FaultInjection, LeakCheckAfterFiberSwitchesSeesTheHostStack) {
  auto* onlyOnThisStack = new std::array<char, 4096>{};
  const volatile auto keep = onlyOnThisStack;
  Game game(16);
  game.start();
  game.frames(3);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  delete keep;
}
#endif

}  // namespace
}  // namespace corvantide
