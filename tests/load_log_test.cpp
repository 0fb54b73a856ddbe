// The load record and Corvantide.log: what each kind of line set aside gives, the same words as
// the checker's, a log that cannot be written changing nothing, reload on save and the notice.
#include "runtime/load_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "natives/call_sections.h"
#include "platform/sim/sim_host.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "runtime/script.h"
#include "tests/support/log_items.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide {
namespace {

using sim::OpKind;

constexpr std::uint32_t keyF5 = 0x74;
constexpr std::uint64_t addTextComponent = 0x6C188BE134E074AA;

constexpr std::string_view catalogue =
    "[NATIVES]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " SET_ENTITY_HEALTH(Entity entity, int health, Entity instigator, Hash weaponType)="
    "0x6B76DC1F3AE6E6A3\n"
    " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL ignore, BOOL "
    "under)=0xC906A7DAB05C8D2B\n";

// One small file per kind of line the log reports.
struct Fixture {
  const char* name;
  std::string sections;
};
const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {"unknown native", "[HASH_LOOP]\nclear_ped_tasks(ped)\n"},
      {"no native name", "[HASH_LOOP]\n(ped)\n"},
      {"argument count", "[HASH_LOOP]\nSET_ENTITY_HEALTH(ped, 200)\n"},
      {"argument count, empty piece", "[HASH_LOOP]\nINVALIDATE_IDLE_CAM( )\n"},
      {"unreadable argument", "[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(12, noon, 0)\n"},
      {"unreadable out-argument", "[HASH_LOOP]\nGET_GROUND_Z_FOR_3D_COORD(0, 0, 0, &x, 0, 0)\n"},
      {"missing (", "[HASH_LOOP]\nCLEAR_PED_TASKS ped\n"},
      {"missing )", "[HASH_LOOP]\nCLEAR_PED_TASKS(ped\n"},
      {"level outside 1 to 10", "[HASH_ONCE_B11]\n"},
      {"lower-case button", "[HASH_ONCE_b4]\n"},
      {"no level", "[HASH_ONCE_Y]\n"},
      {"key name", "[Settings]\nmodactivatekey=f9\n"},
      {"empty key name", "[Settings]\nmodactivatekey= ; F5\n"},
      {"defaultenabled", "[Settings]\ndefaultenabled=yes\n"},
      {"writelog", "[Settings]\nwritelog=no\n"},
      {"remark in a call section (nothing)", "[HASH_LOOP]\n; a remark\n"},
  };
  return all;
}

std::string fileOf(const Fixture& fixture) { return fixture.sections + std::string(catalogue); }

TEST(LoadLog, EachKindOfLineSetAsideGivesItsGoldenLogLine) {
  std::string all;
  for (const auto& fixture : fixtures()) {
    test::ScratchDir dir;
    test::startFresh();
    test::writeFile("Corvantide.ini", fileOf(fixture));
    loadConfiguration();
    all += std::string("== ") + fixture.name + "\n";
    for (const auto& line : test::logItemsOf(test::readFile("Corvantide.log"))) all += line + "\n";
  }
  const auto path = std::filesystem::path(CORVANTIDE_GOLDEN_DIR) / "load_log_kinds.txt";
  if (std::getenv("CORVANTIDE_UPDATE_GOLDEN") != nullptr) {
    test::writeFile(path, all);
    return;
  }
  EXPECT_EQ(all, test::readFile(path)) << "regenerate with CORVANTIDE_UPDATE_GOLDEN=1";
}

// Where both report a fault, the log's item is the checker's, first line and detail; for an
// unknown native the checker may add suggestions of near names to the same first line.
TEST(LoadLog, LinesEqualTheCheckersLinesForTheSameFault) {
  for (const auto& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    test::ScratchDir dir;
    test::startFresh();
    test::writeFile("Corvantide.ini", fileOf(fixture));
    loadConfiguration();
    const auto logLines = test::logItemsOf(test::readFile("Corvantide.log"));
    const auto text = fileOf(fixture);
    std::vector<std::string> checkerLines;
    for (const auto& d : check::checkText(text).diagnostics) {
      auto line = check::textLine("Corvantide.ini", d);
      line.pop_back();
      checkerLines.push_back(line);
    }
    for (const auto& line : logLines) {
      bool found = false;
      for (const auto& c : checkerLines)
        found = found || c == line ||
                (line.find("the catalogue has no native") != std::string::npos &&
                 c.starts_with(line + "; did you mean "));
      EXPECT_TRUE(found) << line;
    }
  }
}

TEST(LoadLog, HeadSaysWhichLoadTheSettingsAndTheCounts) {
  test::ScratchDir dir;
  test::writeFile("Corvantide.ini",
                  "[Settings]\nmodactivatekey=F9\ndefaultenabled=true\n[HASH_LOOP]\n"
                  "CLEAR_PED_TASKS(ped)\nSET_ENTITY_HEALTH(ped)\n" +
                      std::string(catalogue));
  loadConfiguration(LoadReason::first);
  loadConfiguration(LoadReason::switchOn);
  const auto log = test::readFile("Corvantide.log");
  EXPECT_TRUE(
      log.starts_with("Corvantide 0.1.0: load 2 (switched on), 0.0 seconds after the "
                      "game started\n"))
      << log;
  EXPECT_NE(log.find("settings: modactivatekey F9 (your file says \"F9\"), defaultenabled true, "
                     "writelog true, shownotices false, reloadonsave false\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("catalogue: 5 natives\ncalls that will run: loop 1\nlines set aside: 1 "
                     "(loop 1)\n"),
            std::string::npos)
      << log;
}

// 20.3: a letter key the layout cannot type gives a code no key reports; the log says so.
TEST(LoadLog, LetterKeyWithoutAKeyInTheLayoutIsToldInTheLog) {
  test::ScratchDir dir;
  sim::controls().usLayout = false;
  test::writeFile("Corvantide.ini", "[Settings]\nmodactivatekey=K\n" + std::string(catalogue));
  loadConfiguration();
  EXPECT_EQ(settings.modActivateKey, 0xFFu);
  EXPECT_EQ(test::logItemsOf(test::readFile("Corvantide.log")),
            std::vector<std::string>{
                "Corvantide.ini:2:16: warning: \"K\" has no key in your keyboard layout: the "
                "plugin can never be switched on; write F1 to F12 or a digit\n    a letter is "
                "looked up in the keyboard layout of the machine the game runs on, and no key "
                "there types this one"});
}

// 100,000 bad call lines: the record keeps the first few of each kind, the log stays under its
// limit, and the counts hold them all.
TEST(LoadLog, ManyBadLinesKeepTheRecordAndTheLogBounded) {
  test::ScratchDir dir;
  std::string file = "[HASH_LOOP]\n";
  for (int i = 0; i < 50000; ++i) file += "NO_SUCH_NATIVE_" + std::to_string(i) + "()\n";
  for (int i = 0; i < 50000; ++i) file += "SET_ENTITY_HEALTH(ped, " + std::to_string(i) + ")\n";
  test::writeFile("Corvantide.ini", file + std::string(catalogue));
  loadConfiguration();
  EXPECT_EQ(loadRecord.lists[0].setAside, 100000u);
  EXPECT_EQ(loadRecord.items.size(), 2 * recordShownPerKind);
  const auto log = test::readFile("Corvantide.log");
  EXPECT_LE(log.size(), loadLogLimit);
  EXPECT_NE(log.find("note: and 49,990 more lines like this (not shown)"), std::string::npos);
}

// Writing the log never changes the load, the frames or the file, whatever stops it.
TEST(LoadLog, ALogThatCannotBeWrittenChangesNothing) {
  const std::string file =
      "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"
      "SET_ENTITY_HEALTH(ped)\n" +
      std::string(catalogue);
  const auto play = [&](const std::string& ini, auto prepare, bool written) {
    test::ScratchDir dir;
    test::startFresh();
    test::writeFile("Corvantide.ini", ini);
    prepare();
    sim::registerScript(&scriptMain);
    for (int i = 0; i < 5; ++i) sim::stepFrame();
    std::vector<std::pair<OpKind, std::uint64_t>> natives;
    for (const auto& op : sim::trace())
      if (op.kind == OpKind::nativeInit || op.kind == OpKind::nativePush64 ||
          op.kind == OpKind::nativeCall)
        natives.emplace_back(op.kind, op.kind == OpKind::nativePush64 && op.hasText ? 0 : op.value);
    sim::unregisterScript();
    EXPECT_EQ(test::readFile("Corvantide.ini"), ini);
    EXPECT_EQ(std::filesystem::exists("Corvantide.log"), written);
    return natives;
  };
  const auto written = play(
      file, [] {}, true);
  // A folder of that name stays an empty folder; the frames are the same.
  EXPECT_EQ(play(
                file, [] { std::filesystem::create_directory("Corvantide.log"); }, true),
            written);
  EXPECT_EQ(play(
                "[Settings]\nwritelog=false\n" + file.substr(11), [] {}, false),
            written);
  // A read-only log in a read-only folder, as another user: the frames are those of a writable one.
  test::ScratchDir dir;
  test::writeFile("Corvantide.ini", file);
  test::writeFile("Corvantide.log", "old");
  ::chmod("Corvantide.log", 0444);
  ::chmod(".", 0555);
  const auto status = test::runUnprivileged([&] {
    loadConfiguration();
    return test::readFile("Corvantide.log") == "old" && loadRecord.lists[0].willRun == 1 &&
           loopList.size() == 2;
  });
  ::chmod(".", 0755);
  EXPECT_EQ(status, 0);
}

// writelog=false: a log of an earlier load, which would name lines the file may no longer have,
// becomes one line saying the log is off; where there is no log, none is made.
TEST(LoadLog, WritelogFalseReplacesAnOldLogWithOneLineAndMakesNone) {
  test::ScratchDir dir;
  test::writeFile("Corvantide.ini", "[HASH_LOOP]\nNOPE()\n" + std::string(catalogue));
  loadConfiguration();
  ASSERT_NE(test::readFile("Corvantide.log").find("NOPE"), std::string::npos);
  test::writeFile("Corvantide.ini",
                  "[Settings]\nwritelog=false\n[HASH_LOOP]\nNOPE()\n" + std::string(catalogue));
  loadConfiguration();
  EXPECT_EQ(test::readFile("Corvantide.log"),
            "Corvantide 0.1.0: load 2 (switched on): writelog=false, so this log "
            "is not written; write writelog=true under [Settings] to see what the plugin does "
            "with each line\n");
  std::filesystem::remove("Corvantide.log");
  loadConfiguration();
  EXPECT_FALSE(std::filesystem::exists("Corvantide.log"));
}

class ReloadOnSave : public ::testing::Test {
 protected:
  test::ScratchDir dir;
  void save(const std::string& sections) {
    test::writeFile("Corvantide.ini", sections + std::string(catalogue));
    sim::noteFileWritten(host::configPath);
  }
  void start(const std::string& sections) {
    save(sections);
    sim::registerScript(&scriptMain);
    sim::stepFrame();
  }
  static std::size_t stamps() {
    std::size_t count = 0;
    for (const auto& op : sim::trace()) count += op.kind == OpKind::fileStamp;
    return count;
  }
  static std::vector<std::string> subtitles() {
    std::vector<std::string> texts;
    const auto& ops = sim::trace();
    for (std::size_t i = 0; i + 1 < ops.size(); ++i)
      if (ops[i].kind == OpKind::nativeInit && ops[i].value == addTextComponent)
        texts.push_back(ops[i + 1].text);
    return texts;
  }
};

TEST_F(ReloadOnSave, AnEditIsPickedUpWithinTwoSecondsOfGameTime) {
  const std::string head = "[Settings]\ndefaultenabled=true\nreloadonsave=true\n[HASH_LOOP]\n";
  start(head + "CLEAR_PED_TASKS(ped)\n");
  sim::runFor(500);
  const auto loads = loadRecord.number;
  save(head + "CLEAR_PED_TASKS(ped)\nINVALIDATE_IDLE_CAM()\n");
  const auto savedAt = sim::now();
  while (loadRecord.number == loads && sim::now() - savedAt < 3000) sim::stepFrame();
  EXPECT_EQ(loadRecord.number, loads + 1);
  EXPECT_LE(sim::now() - savedAt, 2000u);
  EXPECT_EQ(loadRecord.reason, LoadReason::reloadOnSave);
  EXPECT_EQ(loopList.size(), 2u);
  EXPECT_EQ(subtitles().back(), "Corvantide.ini reloaded");
}

TEST_F(ReloadOnSave, AFileRewrittenEveryFrameIsNeverReadWhileItChanges) {
  const std::string head = "[Settings]\ndefaultenabled=true\nreloadonsave=true\n[HASH_LOOP]\n";
  start(head);
  const auto loads = loadRecord.number;
  for (int frame = 0; frame < 400; ++frame) {  // 6.4 s, a save every frame
    save(head + "; save " + std::to_string(frame) + "\n");
    sim::stepFrame();
  }
  EXPECT_EQ(loadRecord.number, loads);
  // Once it stays the same, it is read once; then never again.
  sim::runFor(5000);
  EXPECT_EQ(loadRecord.number, loads + 1);
  // About once a second it asked (11.4 s of frames), never more often; each load with the key
  // also takes the stamp it read.
  EXPECT_LE(stamps(), 11400u / stampCheckMs + 1 + 2);
  EXPECT_GE(stamps(), 11400u / 1000);
}

TEST_F(ReloadOnSave, NothingHappensWhileOffOrWithoutTheKey) {
  start("[Settings]\ndefaultenabled=true\n[HASH_LOOP]\n");  // no key
  save("[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n");
  sim::runFor(5000);
  EXPECT_EQ(loadRecord.number, 1u);
  EXPECT_EQ(stamps(), 1u);  // the load's own, taken before it reads the file
  sim::unregisterScript();

  test::startFresh();
  start("[Settings]\nreloadonsave=true\n[HASH_LOOP]\n");  // starts off
  EXPECT_EQ(stamps(), 1u);                                // the load's own stamp
  save("[Settings]\nreloadonsave=true\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n");
  sim::runFor(5000);
  EXPECT_EQ(loadRecord.number, 1u);
  EXPECT_EQ(stamps(), 1u);
}

TEST_F(ReloadOnSave, AFileThatCannotBeReadIsTriedAgainOnlyOnceItChanges) {
  const std::string head = "[Settings]\ndefaultenabled=true\nreloadonsave=true\n[HASH_LOOP]\n";
  start(head + "CLEAR_PED_TASKS(ped)\n");
  sim::runFor(500);
  const auto loads = loadRecord.number;
  // A folder in the file's place reads as a file that cannot be read (another program holding it
  // open, no access).
  std::filesystem::remove("Corvantide.ini");
  std::filesystem::create_directory("Corvantide.ini");
  sim::noteFileWritten(host::configPath);
  sim::runFor(20000);
  EXPECT_EQ(loadRecord.number, loads + 1);  // the change is tried once, then never again
  EXPECT_EQ(loadRecord.read, FileRead::unreadable);
  EXPECT_TRUE(loopList.empty());
  EXPECT_NE(test::readFile("Corvantide.log").find("the file cannot be read"), std::string::npos);
  const auto shown = subtitles();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Corvantide.ini reloaded"), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(),
            "Corvantide: Corvantide.ini could not be read (is another program holding it "
            "open?), so no calls run; save it again to reload it");
  // Saved again as a file: read at once, and called a reload.
  std::filesystem::remove("Corvantide.ini");
  save(head + "INVALIDATE_IDLE_CAM()\n");
  sim::runFor(3000);
  EXPECT_EQ(loadRecord.number, loads + 2);
  EXPECT_EQ(loadRecord.read, FileRead::read);
  EXPECT_EQ(loopList.size(), 1u);
  EXPECT_EQ(subtitles().back(), "Corvantide.ini reloaded");
}

// A save that lands while a load is under way (here: when the load asks for the stamp) is never
// mixed with what the load read, and never missed: the plugin ends with the saved file's
// settings, calls and messages, at the columns the checker gives.
TEST_F(ReloadOnSave, ASaveDuringALoadIsNeitherMixedInNorMissed) {
  const std::string before =
      "[Settings]\nmodactivatekey=F6\ndefaultenabled=true\nreloadonsave=true\n[HASH_LOOP]\n"
      "CLEAR_PED_TASKS(ped)\n";
  const std::string after =
      "[Settings]\nmodactivatekey=F9\ndefaultenabled=true\nreloadonsave=true\n[HASH_LOOP]\n"
      "INVALIDATE_IDLE_CAM()\n        NOPE(1)\n";
  bool saved = false;
  sim::controls().beforeFileStamp = [&](const char*) {
    if (saved) return;
    saved = true;
    test::writeFile("Corvantide.ini", after + std::string(catalogue));
    sim::noteFileWritten(host::configPath);
  };
  start(before);
  ASSERT_TRUE(saved);
  // Whatever the first load read, it read one file: its key goes with its calls.
  const bool readAfter = settings.modActivateKey == 0x78;
  EXPECT_EQ(loopList.size(), readAfter ? 1u : 2u) << "a load that mixed two files";
  sim::runFor(3000);
  EXPECT_EQ(settings.modActivateKey, 0x78u);  // F9
  ASSERT_EQ(loopList.size(), 1u);
  EXPECT_EQ(loopList[0].hash, 0xF4F2C0D4EE209E20u);
  ASSERT_EQ(loadRecord.items.size(), 1u);
  EXPECT_EQ(loadRecord.items[0].line, 7u);
  EXPECT_EQ(loadRecord.items[0].column, 9u);
  EXPECT_NE(test::readFile("Corvantide.log").find("modactivatekey F9"), std::string::npos);
}

class ShowNotices : public ReloadOnSave {};

TEST_F(ShowNotices, TheSubtitleFollowsOnlyALoadWithLinesSetAsideAndOnlyWithTheKey) {
  const struct {
    const char* settings;
    const char* calls;
    bool shown;
  } cases[] = {
      {"shownotices=true\n", "SET_ENTITY_HEALTH(ped)\nnope()\n", true},
      {"shownotices=true\n", "CLEAR_PED_TASKS(ped)\n", false},
      {"", "SET_ENTITY_HEALTH(ped)\nnope()\n", false},
      {"shownotices=TRUE\n", "SET_ENTITY_HEALTH(ped)\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.calls);
    test::startFresh();
    start(std::string("[Settings]\n") + c.settings + "[HASH_LOOP]\n" + c.calls);
    sim::controls().keysDown[keyF5] = true;
    sim::stepFrame();
    sim::controls().keysDown[keyF5] = false;
    sim::runFor(1100);
    const auto texts = subtitles();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Mod Enabled");
    const auto count =
        std::string(c.calls).find("nope") != std::string::npos ? "2 lines" : "1 line";
    if (c.shown) {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[1], std::string("Corvantide: ") + count + " of Corvantide.ini " +
                              (count[0] == '1' ? "is" : "are") +
                              " not used; Corvantide.log says why");
    } else {
      EXPECT_EQ(texts.size(), 1u);
    }
    sim::unregisterScript();
  }
}

}  // namespace
}  // namespace corvantide
