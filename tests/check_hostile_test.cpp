// corvantide-check against hostile and careless input: the real program, run in a scratch folder.
// Every case ends at once with its exit code and first line of report; none hangs, floods the
// terminal or lets the file's bytes reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/default_file.h"
#include "tests/support/sanitizers.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

struct Outcome {
  int status = -1;
  std::string firstLine;  // of the report, or of standard error when the report is empty
  std::string output;
};

// Runs corvantide-check with `arguments` (shell words) in the working folder, after `setup`
// (shell commands, such as a limit on its memory).
Outcome runCheck(const std::string& arguments, const std::string& setup = {}) {
  const std::string command =
      setup + "timeout 60 '" CORVANTIDE_CHECK_PATH "' 2>check.err >check.out " + arguments;
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.output = test::readFile("check.out");
  std::ifstream source(outcome.output.empty() ? "check.err" : "check.out", std::ios::binary);
  // Sanitizer builds put their own notes ("==PID==WARNING: ...") before ours.
  while (std::getline(source, outcome.firstLine) && outcome.firstLine.starts_with("==")) {
  }
  return outcome;
}

bool hasRawControlByte(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
  }
  return false;
}

TEST(CheckHostile, EachInputEndsAtOnceWithItsExitCodeAndFirstMessage) {
  test::ScratchDir dir;
  const std::string good(defaultConfigurationText);
  test::writeFile("nul.ini", std::string(1 << 20, '\0'));
  std::string noise;
  std::uint32_t seed = 7;
  for (int i = 0; i < (1 << 20); ++i)
    noise += static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  test::writeFile("noise.ini", noise);
  test::writeFile("crash-tail.ini", good + std::string(100, '\0'));
  test::writeFile("partial-hash.ini",
                  "[Mine]\nMY_NATIVE(int a)=0x8D7C38D9B0B988AG\nZERO_CALL()=0xZZ\n" + good);
  test::writeFile(
      "escapes.ini",
      "[Mine]\nEVIL\x1B]0;title\x07(int a)=0x1\nEVIL\x1B]0;title\x07(float a)=0x2\n" + good);
  test::writeFile("long-value.ini",
                  "[Settings]\nmodactivatekey=" + std::string(1 << 20, 'x') + "\n" + good);
  test::writeFile("cr-in-entry.ini",
                  "[HASH_LOOP]\nCLEAR_PED_TASKS(Ped ped\r\x1B[2J)=0xE1EF3C1216AFF2CD\n" + good);
  test::writeFile("good.ini", good);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero.ini");
  std::filesystem::create_directory("folder.ini");
  const struct {
    const char* arguments;
    int status;
    std::string firstLine;
    std::size_t maxOutput = 8000;  // one error for a file that is not text
  } cases[] = {
      {"fifo", 2,
       "fifo: error: cannot read \"fifo\": it is not a regular file (a device, a pipe or a "
       "socket)"},
      {"zero.ini", 2, "zero.ini: error: cannot read \"zero.ini\": it is not a regular file"},
      {"folder.ini", 2, "folder.ini: error: cannot read \"folder.ini\": it is a folder"},
      {"nul.ini", 2, "nul.ini:1:1: error: this is not a text file: the plugin finds nothing in it"},
      // Random bytes hold a few lines the catalogue reads as entries: the load found natives in
      // it, so it is text to the plugin, and its findings are bounded per kind and list.
      {"noise.ini", 2, "noise.ini:", 64000},  // the position of the first control byte varies
      {"crash-tail.ini", 2, "crash-tail.ini:6861:1: error: the file holds 100 NUL bytes"},
      {"partial-hash.ini", 1,
       "partial-hash.ini:2:35: warning: the hash \"0x8D7C38D9B0B988AG\" of MY_NATIVE is read "
       "as 0x8D7C38D9B0B988A: the plugin ignores it from \"G\" on"},
      {"escapes.ini", 1,
       "escapes.ini:3:1: warning: EVIL\\x1B]0;title\\x07 is defined again (first at line 2)"},
      {"long-value.ini", 1,
       "long-value.ini:2:16: warning: \"" + std::string(120, 'x') +
           "...\" is no key name: the plugin uses F5 instead"},
      {"cr-in-entry.ini", 1,
       "cr-in-entry.ini:2:24: warning: a line ends here in a carriage return alone"},
      {"- < good.ini", 0, "<stdin>: 0 errors, 0 warnings, 0 notes (6860 lines;"},
      {"- < /dev/null", 1,
       "<stdin>: warning: the file has no catalogue: the plugin knows no native"},
      {"good.ini > /dev/full", 2,
       "corvantide-check: cannot write the report: No space left on device"},
      {"--json good.ini > /dev/full", 2, "corvantide-check: cannot write the report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto outcome = runCheck(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(outcome.firstLine.starts_with(c.firstLine)) << outcome.firstLine;
    EXPECT_FALSE(hasRawControlByte(outcome.output));
    EXPECT_LT(outcome.output.size(), c.maxOutput);
  }
  // The catalogue entry in a call section: its argument list is quoted too, so the CR cannot
  // overwrite the note's FILE:LINE:COLUMN.
  const auto entry = runCheck("cr-in-entry.ini");
  EXPECT_NE(entry.output.find("\n    it reads the arguments (Ped ped\\r\\x1B[2J);"),
            std::string::npos)
      << entry.output;
  // How much of a file that is not text is NUL or control bytes: the first message's detail.
  EXPECT_NE(runCheck("nul.ini").output.find("\n    1048576 bytes of its 1048576 are NUL or other "
                                            "control bytes (1048576 NUL bytes; the first here)"),
            std::string::npos);
  // The verdict is the load's: random bytes in which it found natives get the NUL bytes' note.
  const auto noisy = runCheck("noise.ini");
  EXPECT_NE(noisy.firstLine.find(": error: the file holds "), std::string::npos) << noisy.firstLine;
  EXPECT_EQ(noisy.output.find("this is not a text file"), std::string::npos);
}

// A catalogue name of 32 MB and one unknown call, under a limit of 640 MB on the checker's
// memory: the index of names for suggestions does not grow with the longest name (it took 24
// bytes per byte of it), and the check ends with its report.
TEST(CheckHostile, AHugeCatalogueNameIsCheckedInModestMemory) {
#ifdef CORVANTIDE_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
#endif
  test::ScratchDir dir;
  test::writeFile("huge.ini", "[HASH_LOOP]\nNOPE(1)\n[N]\n " + std::string(32 << 20, 'A') +
                                  "(int a)=0x51\n INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n");
  const auto outcome = runCheck("huge.ini", "ulimit -v 655360; ");
  EXPECT_EQ(outcome.status, 2) << outcome.firstLine;
  EXPECT_TRUE(outcome.firstLine.starts_with(
      "huge.ini:2:1: error: the catalogue has no native \"NOPE\": the "
      "plugin skips this line"))
      << outcome.firstLine;
  EXPECT_NE(outcome.output.find("huge.ini: 1 error, 0 warnings"), std::string::npos)
      << outcome.output;
}

TEST(CheckHostile, RepeatsAreCountedPerKindAndList) {
  test::ScratchDir dir;
  std::string text = "[HASH_LOOP]\n";
  for (int i = 0; i < 100000; ++i) text += "NOPE(1)\n";
  text += "[HASH_ONCE_B1]\n";
  for (int i = 0; i < 12; ++i) text += "NOPE(1)\n";
  test::writeFile("many.ini", text + std::string(defaultConfigurationText));
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    const auto outcome = runCheck(json ? "--json many.ini" : "many.ini");
    EXPECT_EQ(outcome.status, 2);
    std::size_t lines = 0;
    for (const char c : outcome.output) lines += c == '\n';
    // 10 shown per list, one line of repeats per list, the summary, and the notes that the
    // default file's [HASH_LOOP] and [HASH_ONCE_B1] appear again.
    EXPECT_EQ(lines, 10u + 1 + 10 + 1 + 1 + 2) << outcome.output;
    if (json) {
      EXPECT_NE(outcome.output.find("{\"kind\":\"repeats\",\"file\":\"many.ini\",\"line\":11,"
                                    "\"column\":1,\"severity\":\"error\",\"count\":99990}"),
                std::string::npos)
          << outcome.output;
      EXPECT_NE(outcome.output.find("\"errors\":100012,"), std::string::npos);
    } else {
      EXPECT_NE(outcome.output.find("many.ini:11:1: note: and 99,990 more lines like this (not "
                                    "shown)\nmany.ini:100012:1: note: and 2 more lines like this"),
                std::string::npos)
          << outcome.output;
      EXPECT_NE(outcome.output.find("many.ini: 100012 errors, 0 warnings"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace corvantide
