// corvantide-sim: the scenario language and the traces it prints, driven in-process.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/scratch_dir.h"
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
      "delete-ini\nunload\n");
  ASSERT_FALSE(ok.error) << *ok.error;
  ASSERT_EQ(ok.commands.size(), 12u);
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
  };
  for (const auto& c : bad) {
    const auto parsed = parseScenario(c.text);
    ASSERT_TRUE(parsed.error) << c.text;
    EXPECT_EQ(*parsed.error, c.error);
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
                           "> tap F5",
                           "subtitle \"Mod Enabled\"",
                           "pause 1000 ms",
                           "INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE()\n  INVALIDATE_IDLE_CAM()\n"
                           "  REMOVE_WEAPON_FROM_PED(ped 256, 0xFBAB5776 (\"GADGET_PARACHUTE\"))",
                           "subtitle \"Hash B Level 1\"",
                           "subtitle \"Hash B Level 2\"",
                           "subtitle \"Hash B Level 3\"",
                           "CLEAR_PED_TASKS(ped 256)",
                           "subtitle \"Mod Disabled\"",
                           "pause 1000 ms",
                           "REMOVE_WEAPON_FROM_PED",  // the loop list once more after the pause
                           "> unload",
                       });
  // Polls and player-context queries are folded away unless asked for.
  EXPECT_EQ(trace.find("poll"), std::string::npos);
  EXPECT_EQ(trace.find("player context"), std::string::npos);
  EXPECT_EQ(trace.find("Level 4"), std::string::npos);
}

// The Windows build is held to the same file under Wine (tests/windows/check_sim.cmake).
TEST(SimTool, DefaultScenarioTraceIsTheRecordedOne) {
  const auto expected = test::readFile(CORVANTIDE_FUZZ_DIR "/../tests/sim_default_trace.txt");
  test::ScratchDir dir;
  EXPECT_EQ(run(defaultScenario), expected);
}

TEST(SimTool, FailedCallIsShownBegunButNotInvokedWithTheError) {
  test::ScratchDir dir;
  const auto trace =
      run("write-ini\n[Settings]\ndefaultenabled=true\n[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(12, "
          "noon, 0)\n"
          "INVALIDATE_IDLE_CAM()\n[NATIVES]\n"
          " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
          " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\nend\nframes 3\n");
  expectInOrder(trace,
                {"load Corvantide.ini: on/off key F5, starts on, 2 natives, loop list 2 calls",
                 "ADVANCE_CLOCK_TIME_TO(12, ...) begun, not invoked: invalid stoi argument "
                 "(argument 2 \"noon\"); the rest of this list is dropped this run",
                 "frame 3: the same"});
  EXPECT_EQ(trace.find("INVALIDATE_IDLE_CAM()"), std::string::npos);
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
