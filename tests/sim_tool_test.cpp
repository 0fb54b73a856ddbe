// corvantide-sim: the scenario language and the traces it prints, driven in-process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exec/conversion.h"
#include "platform/sim/sim_host.h"
#include "runtime/messages.h"
#include "tests/support/scratch_dir.h"
#include "tools/common/quote.h"
#include "tools/sim/printer.h"
#include "tools/sim/scenario.h"
#include "tools/sim/simulator.h"

namespace corvantide::simtool {
namespace {

std::string run(std::string_view scenario, Options options = {}) {
  const auto parsed = parseScenario(scenario);
  EXPECT_FALSE(parsed.error) << *parsed.error;
  std::ostringstream out;
  runScenario(parsed.commands, options, out);
  return out.str();
}

// Asserts that `needles` occur in `text` in this order.
void expectInOrder(const std::string& text, const std::vector<std::string>& needles) {
  std::size_t at = 0;
  for (const auto& needle : needles) {
    const auto found = text.find(needle, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << needle << "\n" << text;
    at = found + needle.size();
  }
}

TEST(Scenario, ParsesCommandsAndRejectsMistakesWithTheirLine) {
  const auto ok = parseScenario(
      "# remark\n\nframe-time 20\nclock 4294967000\nhandles 1 2 3\nframes 2 # two\nwait 100\n"
      "key F6 down\ntap K\npad Y up\nhold A 1500\nwrite-ini\n[Settings]\n  x = y\nend\n"
      "delete-ini\nunload\nswitch on\nhold-lists\nswitch off\n");
  ASSERT_FALSE(ok.error) << *ok.error;
  ASSERT_EQ(ok.commands.size(), 15u);
  EXPECT_EQ(ok.commands[12].kind, CommandKind::switchPlugin);
  EXPECT_TRUE(ok.commands[12].down);
  EXPECT_EQ(ok.commands[13].kind, CommandKind::holdLists);
  EXPECT_FALSE(ok.commands[14].down);
  EXPECT_EQ(ok.commands[3].numbers, (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(ok.commands[5].numbers, (std::vector<std::uint32_t>{0x75}));
  EXPECT_EQ(ok.commands[8].numbers, (std::vector<std::uint32_t>{3, 1500}));
  EXPECT_EQ(ok.commands[9].text, "[Settings]\n  x = y\n");
  EXPECT_EQ(ok.commands[9].line, 12);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"jump 3\n", "1: unknown command 'jump'"},
      {"frames\n", "1: 'frames' takes 1 argument(s)"},
      {"\nframes -1\n", "2: '-1' is not a whole number from 0 to 4294967295"},
      {"frames 99999999999\n", "1: '99999999999' is not a whole number from 0 to 4294967295"},
      {"key F13 down\n", "1: unknown key 'F13' (use F1 to F12, a letter or a digit)"},
      {"key F5 pressed\n", "1: expected 'down' or 'up', not 'pressed'"},
      {"pad b down\n", "1: unknown pad button 'b' (use B, Y, X or A)"},
      {"hold B soon\n", "1: 'soon' is not a time in ms"},
      {"frame-time 0\n", "1: a frame must take at least 1 ms"},
      {"frames 1\nwrite-ini\n[HASH_LOOP]\n", "2: write-ini has no closing 'end' line"},
      {"switch maybe\n", "1: expected 'on' or 'off', not 'maybe'"},
      {"switch\n", "1: 'switch' takes 1 argument(s)"},
      {"hold-lists B\n", "1: 'hold-lists' takes 0 argument(s)"},
      // each hold-lists may take a second past level 10 for each of the forty lists
      {"frame-time 1\nhold-lists\nhold-lists\nhold-lists\n",
       "4: 'hold-lists' takes the scenario past 1000000 frames, the most one run plays"},
  };
  for (const auto& c : bad) {
    const auto parsed = parseScenario(c.text);
    ASSERT_TRUE(parsed.error) << c.text;
    EXPECT_EQ(*parsed.error, c.error);
  }
}

// A file that is a configuration file rather than a session: by its name, or by a section header
// as its first line that holds anything (a session's first command never starts with "[").
TEST(Scenario, TellsAConfigurationFileFromASession) {
  const struct {
    const char* name;
    std::string_view text;
    bool configuration;
  } cases[] = {
      {"Corvantide.ini", "", true},
      {"corvantide.INI", "frames 1\n", true},
      {"copy", "[Settings]\nmodactivatekey=F6\n", true},
      {"copy", "\xEF\xBB\xBF\r\n  \t\r\n  [HASH_LOOP]\r\n", true},
      {"session.txt", "# [Settings] in a remark\nframes 1\n", false},
      {"session.txt", "frames 1\n[Settings]\n", false},
      {"ini", "tap F5\n", false},
      {".ini.txt", "tap F5\n", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isConfigurationFile(c.name, c.text), c.configuration) << c.text;
  }
}

TEST(SimTool, DefaultScenarioShowsTheWholePlugin) {
  test::ScratchDir dir;
  const auto trace = run(defaultScenario);
  expectInOrder(trace, {
                           "frame 1 (16 ms)",
                           "load Corvantide.ini (no file: default written): on/off key F5, starts "
                           "off, 6673 natives, "
                           "loop list 3 calls, B1 1, B2 2, B3 1",
                           "> switch on\n  the on/off key of Corvantide.ini: F5, pressed for one "
                           "frame\n",
                           "subtitle 'Mod Enabled'",
                           "pause 1000 ms",
                           "INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()\n  INVALIDATE_IDLE_CAM()\n"
                           "  REMOVE_WEAPON_FROM_PED(ped 256, 0xFBAB5776 ('GADGET_PARACHUTE'))",
                           "> hold B to level 1 and let go: [HASH_ONCE_B1] (1 call)",
                           "subtitle 'Hash B Level 1'",
                           "SET_RADIO_TO_STATION_NAME('RADIO_01_CLASS_ROCK')",
                           "> hold B to level 2 and let go: [HASH_ONCE_B2] (2 calls)",
                           "subtitle 'Hash B Level 2'",
                           "TASK_VEHICLE_DRIVE_WANDER(ped 256, vehicle 512, 100, 524800)\n"
                           "  ADVANCE_CLOCK_TIME_TO(12, 0, 0)",
                           "> hold B to level 3 and let go: [HASH_ONCE_B3] (1 call)",
                           "subtitle 'Hash B Level 3'",
                           "CLEAR_PED_TASKS(ped 256)",
                           "> switch off",
                           "subtitle 'Mod Disabled'",
                           "pause 1000 ms",
                           // the rest of the frame of "Mod Disabled": the loop list once more
                           "after its pause, the rest of frame ",
                           "[HASH_LOOP] ran as in frame ",
                           "> unload",
                       });
  // Polls and player-context queries are folded away unless asked for; no list is held past its
  // level, and buttons without lines are not held.
  EXPECT_EQ(trace.find("poll"), std::string::npos);
  EXPECT_EQ(trace.find("player context"), std::string::npos);
  EXPECT_EQ(trace.find("Level 4"), std::string::npos);
  EXPECT_EQ(trace.find("Hash Y"), std::string::npos);
}

// The default scenario as a user sees it, held byte for byte against the files in tests/golden/.
// A text push's value is an address that differs from run to run; it is written as "<address>"
// in both. To accept a change on purpose, run the test with CORVANTIDE_UPDATE_GOLDEN=1: it then
// rewrites the files instead of comparing, and the diff goes into review.
std::string withoutAddresses(std::string json) {
  static constexpr std::string_view value = "\"value\":\"";
  static constexpr std::string_view textField = ",\"text\":";
  for (std::size_t at = json.find(value); at != std::string::npos; at = json.find(value, at)) {
    const auto start = at + value.size();
    const auto end = json.find('"', start);
    if (end != std::string::npos && json.compare(end + 1, textField.size(), textField) == 0) {
      json.replace(start, end - start, "<address>");
    }
    at = start;
  }
  return json;
}

TEST(SimTool, DefaultScenarioTracesMatchTheGoldenFiles) {
  const struct {
    const char* file;
    Options options;
  } cases[] = {{"default_scenario.txt", Options{}},
               {"default_scenario.json", Options{true, false}}};
  const bool update = std::getenv("CORVANTIDE_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string trace;
    {
      test::ScratchDir dir;
      test::startFresh();
      trace = run(defaultScenario, c.options);
    }
    if (c.options.json) trace = withoutAddresses(std::move(trace));
    const auto path = std::filesystem::path(CORVANTIDE_GOLDEN_DIR) / c.file;
    if (update) {
      test::writeFile(path, trace);
      continue;
    }
    const auto golden = test::readFile(path);
    ASSERT_FALSE(golden.empty()) << "missing " << path;
    EXPECT_EQ(trace, golden) << "the trace differs from " << path
                             << "; if the change is meant, regenerate with "
                                "CORVANTIDE_UPDATE_GOLDEN=1";
  }
}

// The script's first frame loads and then only waits: the load is shown all the same, with what
// it loaded.
TEST(SimTool, ALoadIsShownEvenWhenNoCallFollowsIt) {
  test::ScratchDir dir;
  const auto trace = run("frames 1\n");
  EXPECT_NE(trace.find("load Corvantide.ini (no file: default written): on/off key F5, starts off, "
                       "6673 natives"),
            std::string::npos)
      << trace;
}

TEST(SimTool, FailedCallIsShownNotMadeWithItsArgument) {
  test::ScratchDir dir;
  const auto trace =
      run("write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(12, "
          "noon, 0)\n"
          "INVALIDATE_IDLE_CAM()\n[NATIVES]\n"
          " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
          " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\nend\nframes 3\n");
  expectInOrder(
      trace, {"load Corvantide.ini: on/off key F5, starts on, 2 natives, loop list 0 calls; set "
              "aside: loop 2",
              "  Corvantide.ini:4:27: error: argument 2 \"noon\" of ADVANCE_CLOCK_TIME_TO is not a "
              "whole number: [HASH_LOOP] stops here; write a whole number such as 3",
              "ADVANCE_CLOCK_TIME_TO(12, ...) not made: argument 2 'noon' cannot be read, which "
              "stops [HASH_LOOP] here: this call and the calls after it in the section are never "
              "made, each time the section runs (the load's message for its line says why)\n",
              "frame 3 (48 ms)\n  [HASH_LOOP] ran as in frame 2: the same calls with the same "
              "arguments\n"});
  EXPECT_EQ(trace.find("INVALIDATE_IDLE_CAM()"), std::string::npos);
}

// Two lists call one native with different bad arguments, and both run in one frame (B1 on its
// release, then the loop list): each failure is shown with its own argument (the loop list's run
// is the one shown before it, in frame 2, or it would be shown in full).
TEST(SimTool, EachFailedCallShowsItsOwnListsError) {
  test::ScratchDir dir;
  const auto trace = run(
      "write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\n"
      "ADVANCE_CLOCK_TIME_TO(12, noon, late)\n[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(12, 30, dusk)\n"
      "[N]\n ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\nend\n"
      "frames 1\nhold B 1100\nframes 1\n");
  expectInOrder(trace,
                {"> hold B 1100\nframe 2 (32 ms)\n",
                 "  ADVANCE_CLOCK_TIME_TO(12, ...) not made: argument 2 'noon' cannot be read, "
                 "which stops [HASH_LOOP] here",
                 "> frames 1\n",
                 "  ADVANCE_CLOCK_TIME_TO(12, 30, ...) not made: argument 3 'dusk' cannot be read, "
                 "which stops [HASH_ONCE_B1] here",
                 "\n  [HASH_LOOP] ran as in frame 2: the same calls with the same arguments\n"});
  EXPECT_EQ(trace.find("late"), std::string::npos) << trace;
}

// A long loop list over a few frames: every call is named with its own texts, in order, and the
// trace is made in one pass (the whole run is bounded generously, far above what it takes).
TEST(SimTool, ALongLoopListIsShownCallByCall) {
  test::ScratchDir dir;
  constexpr int calls = 40000;
  std::string scenario =
      "write-ini\n[Settings]\ndefaultenabled=true\n[N]\n SET_NAME(Hash h, int n)=0x51\n"
      "[HASH_LOOP]\n";
  for (int i = 0; i < calls; ++i)
    scenario += "SET_NAME(N" + std::to_string(i % 7) + ", " + std::to_string(i) + ")\n";
  scenario += "SET_NAME(N0, x)\nend\nframes 4\n";
  const auto started = std::chrono::steady_clock::now();
  const auto trace = run(scenario);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line) && line != "frame 2 (32 ms)") {  // frame 1 loads
  }
  for (int i = 0; i < calls; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08X", nameHash("N" + std::to_string(i % 7)));
    ASSERT_EQ(line, std::string("  SET_NAME(") + hash + " ('N" + std::to_string(i % 7) + "'), " +
                        std::to_string(i) + ")");
  }
  std::getline(lines, line);
  EXPECT_NE(line.find("argument 2 'x' cannot be read"), std::string::npos) << line;
  // the next runs are the same: one line says so, and the frame after it is folded
  for (const char* next :
       {"frame 3 (48 ms)",
        "  [HASH_LOOP] ran as in frame 2: the same calls with the same arguments",
        "frame 4: the same"}) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, next);
  }
  EXPECT_LT(took.count(), 60.0);
}

// An "&" argument shows the text written and the place the native got; what the place held when
// the native was called only with --verbose, and only for a call made (a call stopped before it
// never read its places). The JSON keeps every byte it shows.
TEST(SimTool, OutArgumentsShowTheirPlaces) {
  test::ScratchDir dir;
  const std::string scenario =
      "write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nDELETE_VEHICLE(&vehicle)\n"
      "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\nGET_POS(&, &7.5)\n"
      "GET_TWO(&, &yes)\n[N]\n DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\n"
      " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL p4, BOOL p5)"
      "=0xC906A7DAB05C8D2B\n GET_POS(Vector3* v, float* f)=0x51\n"
      " GET_TWO(Hash* h, BOOL* b)=0x52\nend\nhandles 100 1 512\nframes 2\n";
  const auto plain = run(scenario);
  expectInOrder(plain, {"  DELETE_VEHICLE(&vehicle \u2192 place)\n",
                        "  GET_GROUND_Z_FOR_3D_COORD(0, 0, 100, & \u2192 place, 0, 0)\n",
                        "  GET_POS(& \u2192 place, &7.5 \u2192 place)\n",
                        "  GET_TWO(& \u2192 place, ...) not made: argument 2 '&yes' "
                        "cannot be read"});
  const auto verbose = run(scenario, Options{false, true});
  expectInOrder(verbose, {"  DELETE_VEHICLE(&vehicle \u2192 place [512])\n",
                          "  GET_GROUND_Z_FOR_3D_COORD(0, 0, 100, & \u2192 place [0], 0, 0)\n",
                          "  GET_POS(& \u2192 place [0, 0, 0], &7.5 \u2192 place [7.5])\n",
                          "  GET_TWO(& \u2192 place, ...) not made"});
  for (const auto* trace : {&plain, &verbose}) {
    EXPECT_EQ(trace->find("cell"), std::string::npos) << *trace;
    EXPECT_EQ(trace->find("likely crash"), std::string::npos) << *trace;
  }
  expectInOrder(run(scenario, Options{true, false}),
                {"\"name\":\"DELETE_VEHICLE\"}",
                 "\"cell\":{\"bytes\":1024,\"pointee\":\"handle\",\"held\":512}}",
                 "\"cell\":{\"bytes\":1024,\"pointee\":\"float\",\"held\":0}}",
                 "\"cell\":{\"bytes\":1024,\"pointee\":\"vector3\",\"held\":[0, 0, 0]}}",
                 "\"cell\":{\"bytes\":1024,\"pointee\":\"float\",\"held\":7.5}}"});
}

// The catalogue lines the cases below call.
constexpr std::string_view caseCatalogue =
    "[CATALOGUE]\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL p4, BOOL p5)"
    "=0xC906A7DAB05C8D2B\n"
    " GET_TWO(Hash* h, BOOL* b)=0x52\n";

// A file (and a session on it, or the built-in one): the lines the trace shows, in this order,
// and what it does not show.
struct TraceCase {
  const char* name;
  std::string ini;  // Corvantide.ini before the run, catalogue added; empty: no file
  std::string_view scenario;
  std::vector<std::string> shown;
  std::vector<std::string> absent;
};

void expectTraces(const std::vector<TraceCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::startFresh();
    test::ScratchDir dir;
    if (!c.ini.empty()) test::writeFile("Corvantide.ini", c.ini + std::string(caseCatalogue));
    const auto trace = run(c.scenario);
    expectInOrder(trace, c.shown);
    for (const auto& text : c.absent)
      EXPECT_EQ(trace.find(text), std::string::npos) << text << "\n" << trace;
  }
}

// What a player new to the plugin missed in a dry run: the built-in session never held the
// buttons and levels of their own sections, a number given to a pointer looked like any call, a
// key pressed before the first frame was lost without a word, "cell" said nothing to them, and the
// loop list's run after "Mod Disabled" looked as if the key had failed.
TEST(SimTool, ShowsWhatMattersToAPlayer) {
  expectTraces({
      {"the built-in session holds each button and level the file has lines for",
       "[Settings]\nmodactivatekey=F5\n[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\n"
       "[HASH_ONCE_Y1]\nCLEAR_PED_TASKS(ped)\n",
       defaultScenario,
       {"load Corvantide.ini: on/off key F5, starts off, 5 natives, loop list 0 calls, B2 1, Y1 "
        "1\n",
        "> switch on\n", "subtitle 'Mod Enabled'",
        "> hold B to level 2 and let go: [HASH_ONCE_B2] (1 call)\n", "subtitle 'Hash B Level 1'",
        "subtitle 'Hash B Level 2'", "  ADVANCE_CLOCK_TIME_TO(12, 0, 0)\n",
        "> hold Y to level 1 and let go: [HASH_ONCE_Y1] (1 call)\n", "subtitle 'Hash Y Level 1'",
        "  CLEAR_PED_TASKS(ped 256)\n", "> switch off\n", "subtitle 'Mod Disabled'"},
       {"Hash B Level 3", "Hash Y Level 2", "[HASH_ONCE_B1]"}},
      {"a call with an argument missing is set aside, and its list still held",
       "[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(12, 0)\nCLEAR_PED_TASKS(ped)\n",
       defaultScenario,
       {"loop list 0 calls, B2 1; set aside: B2 1\n",
        "> hold B to level 2 and let go: [HASH_ONCE_B2] (1 call, 1 line set aside)\n",
        "subtitle 'Hash B Level 2'", "  CLEAR_PED_TASKS(ped 256)\n"},
       {"ADVANCE_CLOCK_TIME_TO(12"}},
      {"a file that starts the plugin on and names another key is switched with that key",
       "[Settings]\nmodactivatekey=F9\ndefaultenabled=TRUE\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n",
       defaultScenario,
       {"starts on", "  INVALIDATE_IDLE_CAM()\n",
        "> switch on\n  the plugin is on already: no key pressed\n",
        "  [HASH_LOOP] ran as in frame 2:", "> hold-lists\n",
        "  no [HASH_ONCE_...] section of Corvantide.ini has lines: no button pressed\n",
        "> switch off\n  the on/off key of Corvantide.ini: F9, pressed for one frame\n",
        "subtitle 'Mod Disabled'"},
       {"Mod Enabled", "Level 1"}},
      {"a number given to a pointer parameter faults, and the plugin stops it and sets the line "
       "aside",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\n"
       "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, 0, false, false)\nGET_TWO(7, &yes)\n",
       "frames 3\n",
       {"frame 2 (32 ms)\n  GET_GROUND_Z_FOR_3D_COORD(0, 0, 100, 0, 0, 0)\n"
        "    ! GET_GROUND_Z_FOR_3D_COORD faulted inside the game (writing at address 0x0): the "
        "plugin stopped this call and sets the line aside until the file is loaded again; the "
        "rest of this section is dropped this run\n"
        "  subtitle 'Corvantide stopped a fault in GET_GROUND_Z_FOR_3D_COORD (Corvantide.ini "
        "line 4); Corvantide.log says more'\n"
        // the next run skips the line set aside, and goes on to the next call
        "frame 3 (48 ms)\n"
        "  GET_TWO(7, ...) not made: argument 2 '&yes' cannot be read"},
       {"likely crash"}},
      {"& gives the native a place, and its bytes are left out",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\n"
       "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\n",
       "frames 2\n",
       {"  GET_GROUND_Z_FOR_3D_COORD(0, 0, 100, & \u2192 place, 0, 0)\n"},
       {"cell", "[0]", "likely crash"}},
      {"tap F5 as the first command runs the first frame first",
       "",
       "tap F5\nframes 1\n",
       {"> tap F5\n  frame 1 runs first: the plugin reads Corvantide.ini in it, and keys and "
        "buttons from frame 2 on\nframe 1 (16 ms)\n  load Corvantide.ini (no file: default "
        "written)",
        "frame 2 (32 ms)\n  load Corvantide.ini: ", "subtitle 'Mod Enabled'"},
       {}},
      {"a hold as the first command is timed from frame 2",
       "[Settings]\ndefaultenabled=true\n[HASH_ONCE_Y1]\nCLEAR_PED_TASKS(ped)\n",
       "hold Y 1100\nframes 1\n",
       {"> hold Y 1100\n  frame 1 runs first", "subtitle 'Hash Y Level 1'",
        "  CLEAR_PED_TASKS(ped 256)\n"},
       {}},
      {"after the pause of \"Mod Disabled\" the rest of its frame runs the loop list once more",
       "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n",
       "frames 1\ntap F5\nwait 1000\nframes 1\ntap F5\nwait 1000\nframes 2\n",
       {"subtitle 'Mod Disabled'\n  pause 1000 ms\n> wait 1000\n",
        "  after its pause, the rest of frame 67:\n  [HASH_LOOP] ran as in frame 66: the same "
        "calls with the same arguments\n> frames 2\n"},
       {}},
  });
}

// Under each load, each line set aside is shown whole, as Corvantide.log writes it: its first
// line, the detail under it when it has one, and the count of the lines of its kind not shown.
TEST(SimTool, FindingsUnderTheLoadAreShownWhole) {
  std::string many = "[HASH_ONCE_B2]\n";
  for (int i = 0; i < 12; ++i) many += "CLEAR_PED_TASKS()\n";
  expectTraces({
      {"a detail goes under its first line",
       "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(12, 0)\nADVANCE_CLOCK_TIME_TO(12, noon, 0)\n",
       "frames 1\n",
       {"set aside: loop 2\n"
        "    Corvantide.ini:2:1: error: ADVANCE_CLOCK_TIME_TO takes 3 arguments but this line "
        "gives 2: the plugin skips this call; give all 3\n"
        "        its catalogue entry: ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)\n"
        "    Corvantide.ini:3:27: error: argument 2 \"noon\" of ADVANCE_CLOCK_TIME_TO is not a "
        "whole number: [HASH_LOOP] stops here; write a whole number such as 3\n"
        "        \"int minute\" takes a whole number;"},
       {}},
      {"a finding without a detail gets no empty line under it",
       "[HASH_LOOP]\nINVALIDATE_IDLE_CAM(\n",
       "frames 1\nframes 1\n",
       {"set aside: loop 1\n    Corvantide.ini:2:21: error: missing \")\": the plugin skips this "
        "line; end the arguments with \")\"\n> "},
       {}},
      {"past ten of a kind, the count follows the last one shown and its detail",
       many,
       "frames 1\n",
       {"    Corvantide.ini:11:1: error: CLEAR_PED_TASKS takes 1 argument but this line gives 0: "
        "the plugin skips this call; give its argument\n"
        "        its catalogue entry: CLEAR_PED_TASKS(Ped ped)\n"
        "    Corvantide.ini:11:1: note: and 2 more lines like this (not shown)\n"},
       {"Corvantide.ini:12:1", "Corvantide.ini:13:1"}},
  });
}

std::size_t occurrences(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// The loop section runs every frame: its calls are shown once, and again only when what it does
// changes (other arguments, a line set aside after a fault, a new load); a run that shows the same
// is one line naming the frame that showed it, so the calls of a hold are not buried under a copy
// of the loop section, and the trace still says the section ran.
TEST(SimTool, TheLoopSectionIsShownOnceAndAgainWhenItChanges) {
  const std::string ran = "[HASH_LOOP] ran as in frame ";
  const struct {
    const char* name;
    std::string ini;
    std::string_view scenario;
    Options options;
    std::vector<std::string> shown;
    std::vector<std::pair<std::string, std::size_t>> counts;  // how often a text is shown
  } cases[] = {
      {"a hold's own call stands out, and new arguments show the section again",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\nCLEAR_PED_TASKS(ped)\n"
       "[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\n",
       "frames 3\nhold B 1100\nframes 2\nhandles 7 1 512\nframes 2\n",
       {},
       {"frame 2 (32 ms)\n  INVALIDATE_IDLE_CAM()\n  CLEAR_PED_TASKS(ped 256)\n"
        "frame 3 (48 ms)\n  [HASH_LOOP] ran as in frame 2: the same calls with the same "
        "arguments\n",
        "  subtitle 'Hash B Level 1'\n  " + ran + "2:",
        "  ADVANCE_CLOCK_TIME_TO(12, 0, 0)\n  " + ran + "2:", "> handles 7 1 512\n",
        "  INVALIDATE_IDLE_CAM()\n  CLEAR_PED_TASKS(ped 7)\n", ran},
       {{"CLEAR_PED_TASKS(ped 256)", 1}, {"INVALIDATE_IDLE_CAM()", 2}}},
      {"a line set aside after its fault changes the section",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"
       "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, 0, false, false)\n",
       "frames 5\n",
       {},
       {"frame 2 (32 ms)\n  INVALIDATE_IDLE_CAM()\n  GET_GROUND_Z_FOR_3D_COORD(0, 0, 100, 0, 0, "
        "0)\n"
        "    ! GET_GROUND_Z_FOR_3D_COORD faulted",
        "frame 3 (48 ms)\n  INVALIDATE_IDLE_CAM()\nframe 4 (64 ms)\n  " + ran + "3:",
        "frame 5: the same\n"},
       {{"INVALIDATE_IDLE_CAM()", 2}, {"GET_GROUND_Z_FOR_3D_COORD(", 1}}},
      {"a section stopped by an argument that cannot be read is shown once, stop included",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n"
       "ADVANCE_CLOCK_TIME_TO(12, noon, 0)\n",
       "frames 4\n",
       {},
       {"frame 2 (32 ms)\n  INVALIDATE_IDLE_CAM()\n  ADVANCE_CLOCK_TIME_TO(12, ...) not made:",
        "frame 3 (48 ms)\n  " + ran + "2:", "frame 4: the same\n"},
       {{"not made", 1}}},
      {"each load shows the section in full again; the run after its pause is one line",
       "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n",
       "frames 1\ntap F5\nwait 1000\nframes 2\ntap F5\nwait 1000\nframes 1\ntap F5\nwait 1000\n"
       "frames 2\n",
       {},
       {"  INVALIDATE_IDLE_CAM()\n", "subtitle 'Mod Disabled'",
        "  after its pause, the rest of frame ", ran, "subtitle 'Mod Enabled'",
        "  INVALIDATE_IDLE_CAM()\n"},
       {{"INVALIDATE_IDLE_CAM()", 2}}},
      {"with --verbose the player context of the section's calls folds with them",
       "[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n",
       "frames 4\n",
       Options{false, true},
       {"player context: player 1, ped 256, vehicle 512\n  INVALIDATE_IDLE_CAM()\n",
        "frame 3 (48 ms)\n", "  " + ran + "2:", "frame 4: the same\n"},
       {{"player context", 1}, {"INVALIDATE_IDLE_CAM()", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::startFresh();
    test::ScratchDir dir;
    test::writeFile("Corvantide.ini", c.ini + std::string(caseCatalogue));
    const auto trace = run(c.scenario, c.options);
    expectInOrder(trace, c.shown);
    for (const auto& [text, count] : c.counts)
      EXPECT_EQ(occurrences(trace, text), count) << text << "\n" << trace;
  }
}

// Letting go of a button: what the plugin's own hold record and level say it runs. Before level 1
// nothing; at a level, that level's section, with its lines set aside named as the log names them
// (and only those). A hold the plugin took no level for, being off, gets no claim.
TEST(SimTool, AHoldSaysWhatLettingGoRuns) {
  const std::string sections =
      "[Settings]\ndefaultenabled=true\n[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(12, 0)\n"
      "CLEAR_PED_TASKS(ped)\n[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped, 1)\n";
  const std::string b2SetAside =
      "  set aside: Corvantide.ini:4:1: error: ADVANCE_CLOCK_TIME_TO takes 3 arguments but this "
      "line gives 2: the plugin skips this call; give all 3\n";
  const std::string b1SetAside = "  set aside: Corvantide.ini:7:1: error: CLEAR_PED_TASKS takes ";
  expectTraces({
      {"a hold let go before level 1",
       "[Settings]\ndefaultenabled=true\n[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n",
       "frames 1\nhold B 900\nframes 2\n",
       {"> hold B 900\n", "  let go before level 1: nothing runs\n> frames 2\n"},
       {"CLEAR_PED_TASKS(ped 256)", "Hash B Level 1", "let go at"}},
      {"a button let go before level 1",
       "[Settings]\ndefaultenabled=true\n[HASH_ONCE_Y1]\nCLEAR_PED_TASKS(ped)\n",
       "frames 1\npad Y down\nframes 10\npad Y up\nframes 1\npad Y up\nframes 1\n",
       {"> pad Y up\n  let go before level 1: nothing runs\n> frames 1\n> pad Y up\n> frames 1"},
       {"CLEAR_PED_TASKS(ped 256)"}},
      {"a hold while the plugin is off claims nothing",
       "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n",
       "frames 1\nhold B 1500\nframes 1\nhold B 500\nframes 1\n",
       {"> hold B 500\n"},
       {"let go", "CLEAR_PED_TASKS(ped 256)"}},
      {"a hold let go at a level names that level's lines set aside",
       sections,
       "frames 1\nhold B 2100\nframes 1\n",
       {"> hold B 2100\n", "subtitle 'Hash B Level 2'",
        "  let go at level 2: [HASH_ONCE_B2] runs (1 call, 1 line set aside)\n" + b2SetAside +
            "> frames 1\n",
        "  CLEAR_PED_TASKS(ped 256)\n"},
       {b1SetAside}},
      {"hold-lists names each level's lines set aside under its hold",
       sections,
       "frames 1\nhold-lists\n",
       {"> hold B to level 1 and let go: [HASH_ONCE_B1] (0 calls, 1 line set aside)\n" + b1SetAside,
        "> hold B to level 2 and let go: [HASH_ONCE_B2] (1 call, 1 line set aside)\n" + b2SetAside},
       {"let go at"}},
  });
}

// The commands that press for the player say why, when they press nothing.
TEST(SimTool, SwitchAndHoldListsSayWhyTheyPressNothing) {
  expectTraces({
      {"holds while the plugin is off",
       "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n",
       "frames 1\nhold-lists\nframes 1\n",
       {"> hold-lists\n  the plugin is off, and a hold takes no level while it is off: no button "
        "pressed\n"},
       {"Level 1"}},
      {"frames too long to let go at the level",
       "[Settings]\ndefaultenabled=true\n[HASH_ONCE_B3]\nCLEAR_PED_TASKS(ped)\n",
       "frame-time 1500\nhold-lists\n",
       {"> hold B to level 3 and let go: [HASH_ONCE_B3] (1 call)\n", "subtitle 'Hash B Level 4'",
        "  the frames are too long to let go at level 3: the hold reached level 4\n"},
       {"CLEAR_PED_TASKS(ped"}},
  });
  // A file that cannot be read gives no on/off key.
  test::startFresh();
  test::ScratchDir dir;
  std::filesystem::create_directory("Corvantide.ini");
  expectInOrder(
      run("switch on\nframes 1\n"),
      {"> switch on\n  frame 1 runs first",
       "load Corvantide.ini (cannot be read: a folder of that name, no access, or another program "
       "holding it open): on/off "
       "key 0x00",
       "\n  no key switches the plugin on or off (the load above says why): no key "
       "pressed\n"});
}

// A byte a terminal acts on: a control byte other than the line end, DEL, or a C1 control
// written in UTF-8.
bool hasRawControlByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// A native's name is the file's text: one holding terminal escapes (clear the screen, set the
// window's title, a C1 control) is shown escaped, in a call made and in one not made.
TEST(SimTool, NativeNamesFromTheFileAreEscaped) {
  test::ScratchDir dir;
  const std::string scenario =
      "write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\n"
      "CLEAR\x1B[2J\x1B]0;title\x07(1)\nSTOP\xC2\x9B"
      "1m(x)\n"
      "[N]\n CLEAR\x1B[2J\x1B]0;title\x07(int a)=0x51\n STOP\xC2\x9B"
      "1m(int a)=0x52\n"
      "end\nframes 2\n";
  for (const auto& options : {Options{}, Options{false, true}}) {
    const auto trace = run(scenario, options);
    SCOPED_TRACE(options.verbose ? "verbose" : "plain");
    expectInOrder(trace, {"  CLEAR\\x1B[2J\\x1B]0;title\\x07(1)\n",
                          "  STOP\\u009B1m(...) not made: argument 1 'x'"});
    EXPECT_FALSE(hasRawControlByte(trace)) << tools::escaped(trace, trace.size() + 1);
  }
}

// Frames that show what the frame shown before them showed are folded into one line, which says
// which of them showed it: when the frames between show nothing (a notice every 120 frames, as a
// reload repeated every two seconds shows it), the line does not say "each".
TEST(SimTool, FoldedFramesSayWhichFramesShowedTheSame) {
  const struct {
    std::vector<std::uint64_t> shownIn;  // the frames that show the notice
    std::string fold;                    // the line that folds all but the first
  } cases[] = {
      {{2, 3, 4, 5}, "frames 3 to 5: the same, each\n"},
      {{5, 6}, "frame 6: the same\n"},
      {{5, 9}, "frame 9: the same\n"},
      {{122, 242, 362, 482, 602},
       "frames 242 to 602: the same in 242, 362, 482 and 602, nothing in the others\n"},
      {{10, 20, 30}, "frames 20 to 30: the same in 20 and 30, nothing in the others\n"},
      {{2, 3, 4, 10}, "frames 3 to 10: the same in 3, 4 and 10, nothing in the others\n"},
      {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21},
       "frames 3 to 21: the same in 10 frames, one every 2, nothing in the others\n"},
      {{1, 2, 4, 7, 11, 16, 22}, "frames 2 to 22: the same in 6 of them, nothing in the others\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fold);
    sim::resetHost();
    std::ostringstream out;
    Printer printer(out, Options{});
    auto shown = c.shownIn.begin();
    for (std::uint64_t frame = 1; frame <= c.shownIn.back(); ++frame) {
      sim::stepFrame();
      if (frame == *shown) {
        showNotice("Corvantide.ini reloaded", 1000);
        ++shown;
      }
      printer.flush();
    }
    printer.finish();
    EXPECT_EQ(out.str(), "frame " + std::to_string(c.shownIn.front()) + " (" +
                             std::to_string(c.shownIn.front() * 16) +
                             " ms)\n  subtitle 'Corvantide.ini reloaded'\n" + c.fold);
  }
}

TEST(SimTool, VerboseShowsPollsKeysAndContext) {
  test::ScratchDir dir;
  const auto trace = run("frames 2\npad B down\nframes 1\n", Options{false, true});
  expectInOrder(trace, {"poll A: up", "poll B: up", "poll X: up", "poll Y: up", "key F5: up",
                        "> pad B down", "poll B: pressed", "tick count"});
}

TEST(SimTool, JsonHasOneObjectPerHostOperation) {
  test::ScratchDir dir;
  const auto trace =
      run("write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nSET_TEXT(say \"hi\"\xE4)\n"
          "[N]\n SET_TEXT(const char* text)=0x1234\nend\nframes 2\n",
          Options{true, false});
  std::istringstream lines(trace);
  std::string line;
  std::size_t count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(line.starts_with("{\"frame\":") && line.ends_with("}")) << line;
    EXPECT_EQ(line.find('\xE4'), std::string::npos) << "raw 8-bit byte in JSON";
  }
  EXPECT_EQ(count, sim::recordedCount());
  for (const char* expected : {
           "\"op\":\"fileState\",\"result\":\"present\"}",
           "\"op\":\"nativeInit\",\"hash\":\"0x0000000000001234\",\"name\":\"SET_TEXT\"}",
           "\"op\":\"nativePush64\",\"value\":\"0x",
           "\"text\":\"say \\\"hi\\\"\\u00E4\"}",
           "\"op\":\"nativeCall\",\"hash\":\"0x0000000000001234\",\"name\":\"SET_TEXT\",\"result\":"
           "0}",
           "\"op\":\"scriptWait\",\"ms\":0}",
           "{\"frame\":2,\"time\":32,\"op\":\"nativeInit\",\"hash\":\"0xF3A21BCD95725A4A\","
           "\"name\":\"IS_CONTROL_PRESSED\"}",
       })
    EXPECT_NE(trace.find(expected), std::string::npos) << expected << "\n" << trace;
}

}  // namespace
}  // namespace corvantide::simtool
