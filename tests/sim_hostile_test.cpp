// corvantide-sim against hostile and careless input: the real program, run in a scratch folder.
// Every case ends at once with its exit code and first message; none hangs, floods or lets a
// scenario's bytes reach the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tools/common/quote.h"
#include "tools/sim/scenario.h"

namespace corvantide {
namespace {

struct Outcome {
  int status = -1;
  std::string firstError;  // first line of standard error
  std::string output;
};

// Runs corvantide-sim with `arguments` (shell words) in the working folder, stopped after
// `seconds` if it has not ended by then.
Outcome runSim(const std::string& arguments, int seconds = 60) {
  // Redirections in `arguments` come last, so they win.
  const std::string command = "timeout " + std::to_string(seconds) +
                              " '" CORVANTIDE_SIM_PATH "' 2>sim.err >sim.out " + arguments;
  std::remove("sim.out");
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream errors("sim.err", std::ios::binary);
  // Sanitizer builds put their own notes ("==PID==WARNING: ...") before ours.
  while (std::getline(errors, outcome.firstError) && outcome.firstError.starts_with("==")) {
  }
  outcome.output = test::readFile("sim.out");
  return outcome;
}

TEST(SimHostile, EachInputEndsAtOnceWithItsExitCodeAndMessage) {
  test::ScratchDir dir;
  test::writeFile("long-wait", "wait 4294967295\n");
  test::writeFile("long-hold", "frame-time 1\nhold B 4294967295\n");
  test::writeFile("many-frames", "frames 1000000000\n");
  test::writeFile("sum-of-frames", "frames 600000\nframes 600000\n");
  test::writeFile("escape", "tap F5\x1B]0;title\x07\x9B\n");
  test::writeFile("nul", std::string("jump\0 the rest\n", 15));
  test::writeFile("invalid-utf8", "key \xC3\x28\xFF down\n");
  test::writeFile("long-word", "unload " + std::string(100000, 'x') + "\n");
  test::writeFile("write-over-folder", "frames 1\nwrite-ini\n[Settings]\nend\nframes 5\n");
  test::writeFile("delete-folder", "delete-ini\nframes 5\n");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const struct {
    const char* arguments;
    bool iniIsFolder;
    int status;
    std::string firstError;
  } cases[] = {
      {"long-wait", false, 2,
       "corvantide-sim: long-wait:1: 'wait 4294967295' takes the scenario past 1000000 frames, "
       "the most one run plays"},
      {"long-hold", false, 2,
       "corvantide-sim: long-hold:2: 'hold B 4294967295' takes the scenario past 1000000 frames, "
       "the most one run plays"},
      {"many-frames", false, 2,
       "corvantide-sim: many-frames:1: 'frames 1000000000' takes the scenario past"},
      {"sum-of-frames", false, 2,
       "corvantide-sim: sum-of-frames:2: 'frames 600000' takes the scenario past"},
      {"escape", false, 2,
       "corvantide-sim: escape:1: unknown key 'F5\\x1B]0;title\\x07\\x9B' (use F1 to F12"},
      {"nul", false, 2, "corvantide-sim: nul:1: unknown command 'jump\\x00'"},
      {"invalid-utf8", false, 2,
       "corvantide-sim: invalid-utf8:1: unknown key '\\xC3(\\xFF' (use F1 to F12, a letter or a "
       "digit)"},
      {"long-word", false, 2, "corvantide-sim: long-word:1: 'unload' takes 0 argument(s)"},
      {".", false, 2, "corvantide-sim: cannot read scenario .: it is a folder"},
      {"fifo", false, 2, "corvantide-sim: cannot read scenario fifo: not a regular file"},
      {"/dev/zero", false, 2, "corvantide-sim: cannot read scenario /dev/zero: not a regular file"},
      {"missing", false, 2, "corvantide-sim: cannot read scenario missing: no such file"},
      {"- < /dev/zero", false, 2,
       "corvantide-sim: cannot read scenario (standard input): larger than 16 MB"},
      {"write-over-folder", true, 1,
       "corvantide-sim: line 2: write-ini: cannot replace Corvantide.ini: "},
      {"delete-folder", true, 1,
       "corvantide-sim: line 1: delete-ini: cannot remove Corvantide.ini: it is a folder; the "
       "scenario stops here"},
      {"--frobnicate", false, 2, "corvantide-sim: unexpected argument '--frobnicate'"},
      {"> /dev/full", false, 1, "corvantide-sim: "},  // the run stops, then the output fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::filesystem::remove_all("Corvantide.ini");
    if (c.iniIsFolder) std::filesystem::create_directories("Corvantide.ini/keep");
    const auto outcome = runSim(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(outcome.firstError.starts_with(c.firstError)) << outcome.firstError;
    for (const char byte : outcome.firstError)
      EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F) << outcome.firstError;
  }
}

TEST(SimHostile, StoppedRunsKeepTheirTraceUpToTheStop) {
  test::ScratchDir dir;
  test::writeFile("scenario", "frames 2\nwrite-ini\n[Settings]\nend\nframes 5\n");
  std::filesystem::create_directories("Corvantide.ini/keep");
  const auto outcome = runSim("scenario");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("> frames 2\nframe 1 (16 ms)"), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("> write-ini"), std::string::npos);
  EXPECT_EQ(outcome.output.find("> frames 5"), std::string::npos) << outcome.output;
  EXPECT_TRUE(std::filesystem::is_directory("Corvantide.ini/keep"));
  EXPECT_FALSE(std::filesystem::exists("Corvantide.ini.sim-new"));
}

// The dry run keeps the plugin's log in memory: the player's Corvantide.log (after a crash in the
// game perhaps the only record) is never read nor changed, whatever stands in its place, and
// print-log shows the log of the dry run's own load. A FIFO in the place of Corvantide.ini, which
// the plugin opens to read in its first frame, is refused before the run.
TEST(SimHostile, TheFolderCorvantideLogIsNeverTouchedAndAFifoIniIsRefusedAtOnce) {
  test::ScratchDir dir;
  test::writeFile("session", "frames 2\nprint-log\n");
  const std::string gameLog = "Corvantide 0.1.0: load 7 (switched on), the game's own\r\n";
  test::writeFile("Corvantide.log", gameLog);
  const auto kept = runSim("session", 20);
  EXPECT_EQ(kept.status, 0) << kept.firstError;
  EXPECT_EQ(test::readFile("Corvantide.log"), gameLog);
  EXPECT_NE(kept.output.find("> print-log\n  | Corvantide 0.1.0: load 1 ("), std::string::npos)
      << kept.output;
  EXPECT_EQ(kept.output.find("the game's own"), std::string::npos) << kept.output;
  // A FIFO there is neither opened (which would wait for a reader) nor replaced.
  std::filesystem::remove("Corvantide.log");
  ASSERT_EQ(mkfifo("Corvantide.log", 0600), 0);
  const auto outcome = runSim("session", 20);
  EXPECT_EQ(outcome.status, 0) << outcome.firstError;
  EXPECT_NE(outcome.output.find("> print-log\n  | Corvantide 0.1.0: load 1 ("), std::string::npos)
      << outcome.output;
  EXPECT_EQ(std::filesystem::status("Corvantide.log").type(), std::filesystem::file_type::fifo);
  // In the place of Corvantide.ini, which the plugin opens to read in its first frame.
  std::filesystem::remove("Corvantide.ini");
  ASSERT_EQ(mkfifo("Corvantide.ini", 0600), 0);
  const auto ini = runSim("session", 20);
  EXPECT_EQ(ini.status, 2);
  EXPECT_EQ(ini.firstError,
            "corvantide-sim: Corvantide.ini is not a file (a FIFO, a device or a socket): the "
            "plugin reads it as a file; remove it, or play in another folder");
}

// What a player means by the file they give (or drop onto the program): a session plays against
// the Corvantide.ini beside it, a Corvantide.ini gets the built-in session in its own folder, and
// neither writes into the folder the program was started in.
TEST(SimDrops, EachFilePlaysWhereThePlayerKeepsIt) {
  test::ScratchDir dir;
  const auto root = std::filesystem::current_path();
  std::filesystem::create_directories("game");
  std::filesystem::create_directories("sessions");
  test::writeFile("game/Corvantide.ini", "[Settings]\nmodactivatekey=F6\n");
  test::writeFile("game/Backup.INI", "[Settings]\nmodactivatekey=F7\n");
  test::writeFile("game/session.txt", "frames 1\n");
  test::writeFile("sessions/session.txt", "# mine\nframes 1\n");
  const struct {
    const char* arguments;
    int status;
    std::string firstLine;  // of the output, or of standard error when the status is not 0
    std::string inTrace;
    const char* defaultWrittenIn;  // a folder where the default file appears, or nullptr
  } cases[] = {
      {"game/Corvantide.ini", 0,
       "corvantide-sim: (built-in scenario) in " + (root / "game").string(),
       "load Corvantide.ini: on/off key F6", nullptr},
      {"game/session.txt", 0, "corvantide-sim: game/session.txt in " + (root / "game").string(),
       "load Corvantide.ini: on/off key F6", nullptr},
      {"sessions/session.txt", 0,
       "corvantide-sim: sessions/session.txt in " + (root / "sessions").string(),
       "load Corvantide.ini (no file: default written)", "sessions"},
      {"-C game sessions/session.txt", 0,
       "corvantide-sim: sessions/session.txt in " + (root / "game").string(),
       "load Corvantide.ini: on/off key F6", nullptr},
      {"game/Backup.INI", 2,
       "corvantide-sim: game/Backup.INI is a configuration file, but the plugin reads only the one "
       "named Corvantide.ini",
       "", nullptr},
      {"-C sessions game/Corvantide.ini", 2,
       "corvantide-sim: game/Corvantide.ini is a configuration file, which plays in its own folder",
       "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::filesystem::remove("sessions/Corvantide.ini");
    const auto outcome = runSim(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    const auto firstLine =
        c.status == 0 ? outcome.output.substr(0, outcome.output.find('\n')) : outcome.firstError;
    EXPECT_TRUE(firstLine.starts_with(c.firstLine)) << firstLine;
    EXPECT_NE(outcome.output.find(c.inTrace), std::string::npos) << outcome.output;
    EXPECT_EQ(std::filesystem::exists("sessions/Corvantide.ini"), c.defaultWrittenIn != nullptr);
    EXPECT_FALSE(std::filesystem::exists("Corvantide.ini"));  // the folder it was started in
    EXPECT_EQ(test::readFile("game/Corvantide.ini"), "[Settings]\nmodactivatekey=F6\n");
  }
}

// --help lists every session command the parser knows, each on a line of its own, and says which
// of them change the player's own Corvantide.ini.
TEST(SimDrops, HelpListsEverySessionCommand) {
  test::ScratchDir dir;
  const auto outcome = runSim("--help");
  ASSERT_EQ(outcome.status, 0);
  for (const auto& command : simtool::scenarioCommands) {
    const auto at = outcome.output.find("\n  " + std::string(command.name) + " ");
    ASSERT_NE(at, std::string::npos) << command.name << "\n" << outcome.output;
    const auto line = outcome.output.substr(at + 1, outcome.output.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(command.effect), std::string::npos) << line;
    EXPECT_LE(line.size(), 80U) << line;
    const bool changesTheFile = command.kind == simtool::CommandKind::writeIni ||
                                command.kind == simtool::CommandKind::deleteIni;
    EXPECT_EQ(line.find("changes Corvantide.ini") != std::string::npos, changesTheFile) << line;
  }
  EXPECT_NE(outcome.output.find("write-ini and delete-ini change the Corvantide.ini of\nFOLDER "
                                "itself, not a copy"),
            std::string::npos)
      << outcome.output;
}

TEST(Quote, EscapesWhatATerminalActsOnAndCutsLongText) {
  using tools::escaped;
  using tools::quoted;
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain F5", "plain F5"},
      {"C:\\Games\\x", "C:\\Games\\x"},  // backslashes stay: Windows paths read right
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B]0;t\x07", "\\x1B]0;t\\x07"},
      {"tab\there\r\n", "tab\\there\\r\\n"},
      {"del\x7F", "del\\x7F"},
      {"\xC2\x9B"
       "2J",
       "\\u009B2J"},  // C1 control (CSI) in UTF-8
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3(", "\\xC3("},                           // cut sequence
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                    // truncated at the end
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.text), c.escaped) << c.text;
  EXPECT_EQ(quoted("it's"), "'it\\'s'");
  EXPECT_EQ(escaped(std::string(500, 'x')), std::string(tools::quoteLimit, 'x') + "...");
  // A cut never splits a character.
  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(escaped(euros), euros.substr(0, 120) + "...");
  EXPECT_EQ(escaped(euros, 10), euros.substr(0, 9) + "...");
}

TEST(Quote, JsonStringsAreValidForAnyBytes) {
  using tools::jsonQuoted;
  EXPECT_EQ(jsonQuoted("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(jsonQuoted(std::string("\0\x1F\x7F", 3)), "\"\\u0000\\u001F\\u007F\"");
  EXPECT_EQ(jsonQuoted("\xE4\xC3\xA9\xC2\x85"), "\"\\u00E4\xC3\xA9\\u0085\"");
  // Every byte value, and every pair of them: no raw control byte and no invalid UTF-8 comes out
  // (the quoted text, read back by escaped(), needs no escape but for the backslash sequences).
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; b += 7) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      const auto json = jsonQuoted(text);
      ASSERT_EQ(tools::escaped(json, 1000), json) << a << " " << b;
    }
}

}  // namespace
}  // namespace corvantide
