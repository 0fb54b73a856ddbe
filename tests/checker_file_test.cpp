// corvantide-check on the file as a whole, its settings and its catalogue, and the command: its
// exit status, its two report forms, files it cannot read, and the README's session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "tests/support/checker_fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide::check {
namespace {

using fixtures::Case;
using fixtures::catalogue;
using fixtures::expectDiagnostics;

// Holds the checker to what it says about settings, file bytes and catalogue entries, and runs its
// command on real files. Rows of fileCases go through FileFixtures into the shared checkFixture,
// while tests whose text must stand alone call checkText themselves and hand the report to
// expectDiagnostics. The command tests work in a ScratchDir and call run, which gives runCheck two
// temporary streams and reads both back, so that exit status, report and error output are seen
// together. The simulated host is state that tests share: a test that changes its layout leaves
// the change behind, so the checkText tests here reset it first.
class FileFixtures : public ::testing::TestWithParam<Case> {};

// The generator at the instantiation below puts the row's name into the test name, so this one
// body still reports each row as a test of its own.
TEST_P(FileFixtures, GiveExactlyTheExpectedDiagnostics) { fixtures::checkFixture(GetParam()); }

const Case fileCases[] = {
    // --- Settings ---
    {"LowerCaseSettingsHeader",
     "[settings]\nmodactivatekey=F9\n",
     {"1:1: warning: \"[settings]\" is not the settings header: the plugin ignores the settings "
      "under it; write [Settings]\n",
      "2:1: warning: modactivatekey stands outside [Settings]: the plugin ignores it; put it "
      "under the [Settings] header\n    it stands in \"[settings]\""}},
    {"IndentedSettingsHeader",
     "  [Settings]\ndefaultenabled=true\n",
     {"1:3: warning: this [Settings] header is indented: the plugin ignores the settings under "
      "it; remove the blanks before it\n",
      "2:1: warning: defaultenabled stands outside [Settings]"}},
    {"IndentedHeaderInsideSettings",
     "[Settings]\n  [MINE]\nmodactivatekey=F8\n",
     {"2:3: note: this header is indented: the plugin reads the lines below it as [Settings] "
      "lines\n"}},
    {"SettingUnderTheLoopHeader",
     "[HASH_LOOP]\nmodactivatekey=F9\n",
     {"2:1: warning: modactivatekey stands outside [Settings]: the plugin ignores it; put it "
      "under the [Settings] header\n    it stands in \"[HASH_LOOP]\""}},
    {"HeaderContainingSettings",
     "[HASH_LOOP] [Settings]\nmodactivatekey=F9\n",
     {"1:1: note: the plugin takes this line as a [Settings] header, as it contains "
      "\"[Settings]\"$",
      "1:1: warning: \"[HASH_LOOP] [Settings]\" is not the loop header"}},
    {"UnusableKeyNames",
     "[Settings]\nmodactivatekey=f9\nmodactivatekey=F13\nmodactivatekey=Space\n"
     "modactivatekey=;F9\nmodactivatekey=F 7\n",
     {"2:16: warning: \"f9\" is no key name: the plugin uses F5 instead; write F9\n    function "
      "keys are written with a capital F$",
      "2:1: warning: modactivatekey is set again at line 3: the plugin ignores this line; keep "
      "one of them\n",
      "3:16: warning: \"F13\" is no key name: the plugin uses F5 instead; write F1 to F12\n",
      "3:1: warning: set again at line 4",
      "4:16: warning: \"Space\" is no key name: the plugin uses F5 instead; write F1 to F12, one "
      "letter or one digit\n",
      "4:1: warning: set again at line 5",
      "5:16: warning: the \";\" starts a remark, so the key name is empty: the plugin uses F5; "
      "write the key before the \";\"$",
      "5:1: warning: set again at line 6"}},
    {"LetterKeyNamesTheAssumedLayout",
     "[Settings]\nmodactivatekey = k\n",
     {"2:18: note: \"k\" is the K key on a US layout, which this check assumes\n    a letter key "
      "is looked up in the keyboard layout of the machine the game runs on$"}},
    {"DefaultEnabledValues",
     "[Settings]\ndefaultenabled=1\ndefaultenabled=yes\ndefaultenabled=no\ndefaultenabled=treu\n"
     "defaultenabled=\ndefaultenabled= True \n",
     {"2:16: warning: \"1\" is not true: the plugin starts switched off; write true\n    only "
      "\"true\", in any letter case, starts the plugin switched on$",
      "2:1: warning: defaultenabled is set again at line 3",
      "3:16: warning: \"yes\" is not true: the plugin starts switched off; write true\n",
      "3:1: warning: set again at line 4",
      "4:16: note: \"no\" means off, as every value but \"true\" does$",
      "4:1: warning: set again at line 5",
      "5:16: warning: \"treu\" is not true: the plugin starts switched off; write true or false\n",
      "5:1: warning: set again at line 6",
      "6:1: warning: an empty value is not true: the plugin starts switched off; write true or "
      "false\n",
      "6:1: warning: set again at line 7"}},
    {"UnknownSettings",
     "[Settings]\nModActivateKey=F6\ndefault_enabled=true\ncolour=red\n=F5\nmodactivatekey F9\n"
     "; remark line\n CEIL(float value)=0x11E019C8F43ACC8A\nReload_On_Save=true\n",
     {"2:1: warning: unknown setting \"ModActivateKey\": the plugin skips this line; write "
      "modactivatekey\n    the plugin knows only modactivatekey, defaultenabled, writelog, "
      "shownotices and reloadonsave, each in lower case and one word$",
      "3:1: warning: unknown setting \"default_enabled\": the plugin skips this line; write "
      "defaultenabled\n",
      "4:1: warning: unknown setting \"colour\": the plugin skips this line\n",
      "5:1: warning: this line has no key before \"=\": the plugin skips it; write key=value, "
      "such as modactivatekey=F5$",
      "6:1: warning: this line of [Settings] has no \"=\": the plugin skips it; write key=value",
      "9:1: warning: unknown setting \"Reload_On_Save\": the plugin skips this line; write "
      "reloadonsave\n"}},

    // --- The file's bytes ---
    {"ByteOrderMarkIsSkipped",
     "\xEF\xBB\xBF[Settings]\nmodactivatekey=F9\n",
     {"1:1: note: the file is saved as \"UTF-8 with BOM\": the plugin skips the three invisible "
      "bytes before line 1$"}},
    {"ByteOrderMarkBeforeTheLoopHeader",
     "\xEF\xBB\xBF[HASH_LOOP]\nNOPE(1)\n",
     {"1:1: note: the file is saved as \"UTF-8 with BOM\": the plugin skips the three invisible "
      "bytes before line 1$",
      "2:1: error: the catalogue has no native"}},
    {"LoneCarriageReturnJoinsLines",
     "[HASH_LOOP]\rCLEAR_PED_TASKS(ped)\n",
     {"1:12: warning: a line ends here in a carriage return alone: the plugin joins it with the "
      "next; save the file with Windows line ends\n",
      "1:1: warning: is not the loop header"}},

    // --- The catalogue ---
    {"UnreadableHashes",
     "[MINE]\n FOO(int a)=zz\n BAR(int a)=0x11112222333344445\n[HASH_LOOP]\nFOO(1)\n",
     {"2:13: warning: the hash \"zz\" of FOO is no hexadecimal number: the plugin skips this "
      "entry; write 0x and up to 16 digits$",
      "3:13: warning: the hash \"0x11112222333344445\" of BAR has more than 16 hexadecimal "
      "digits: the plugin skips this entry",
      "5:1: error: the catalogue has no native \"FOO\"",
      "2:2: note: FOO is declared here, but its hash "
      "cannot be read$"}},
    {"TabInsideADeclaration",
     "[MINE]\n BAR(float\tvalue, int\tcount, Any*\tout)=0x1234\n",
     {"2:6: warning: a tab follows the type in \"float\\tvalue\": the plugin reads this "
      "parameter as an int; put a space there\n    the plugin ends the type word at a space "
      "only$",
      "2:30: warning: a tab follows the type in \"Any*\\tout\": the plugin reads this parameter "
      "as no pointer; put a space there\n"}},
    // The plugin reads "Any *b" as a whole number, so a number given to it is no crash the
    // checker may blame on a missing &, and an & there stops the list: the fix is the entry's.
    {"StarThatDoesNotEndTheType",
     "[HASH_LOOP]\nBAR(0, 0, 0, 0)\n[MINE]\n BAR(Any *b, int*c, char *t, const char* ok)=0x1\n",
     {"4:6: warning: the * in \"Any *b\" does not end the type: the plugin reads this parameter "
      "as no pointer and takes no & form for it; write Any* b\n    the plugin takes a parameter "
      "for a pointer when its type word, up to the first space, ends with *$",
      "4:14: warning: the * in \"int*c\" does not end the type: the plugin reads this parameter "
      "as no pointer and takes no & form for it; write int* c\n",
      "4:21: warning: the * in \"char *t\" does not end the type: the plugin reads this "
      "parameter as no pointer and takes no & form for it; write char* t\n"}},
    {"EntryWithoutParameterList",
     "[MINE]\n CEIL=0x11E019C8F43ACC8A\nname=value\n",
     {"2:2: warning: this catalogue entry has no parameter list: the plugin skips it; write "
      "CEIL()=0x11E019C8F43ACC8A\n"}},
};
// GoogleTest needs each generated name to be unique and made of letters, digits and underscores,
// so a new row's name must keep to that. The lambda's argument is the test's info record, whose
// own param member is the Case.
INSTANTIATE_TEST_SUITE_P(Checker, FileFixtures, ::testing::ValuesIn(fileCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The fixture catalogue wins over the redefinitions above it only where it comes later; these
// two run on text where the order matters, so they are checked as a whole.
TEST(Checker, RedefinitionSaysWhichEntryWins) {
  // LetterWithoutAKeyInTheLayoutIsAWarning switches the host's layout off and does not switch it
  // back, so a test that calls checkText starts from a reset host whatever ran before it.
  sim::resetHost();
  const auto report = checkText(
      "[A]\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
      " CLEAR_PED_TASKS(Ped ped)=0x1\n"         // another hash: the later wins
      " CLEAR_PED_TASKS(Ped ped, int x)=0x1\n"  // same hash, other parameters
      " CLEAR_PED_TASKS(Ped p, int y)=0x1\n"    // same hash, same kinds: changes nothing
      " OTHER(float f)=0x1\n"                   // another name, same hash, other kinds
      " ALIAS(float f)=0x1\n"                   // same kinds as the last for 0x1: an alias
      "[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n");
  expectDiagnostics(
      report,
      {"3:2: warning: CLEAR_PED_TASKS is defined again (first at line 2): the plugin uses this "
       "line's hash 0x1; keep one entry\n    the last entry for a name wins$",
       "2:2: note: the earlier entry for CLEAR_PED_TASKS is here",
       "4:2: warning: CLEAR_PED_TASKS is defined again (first at line 3): the plugin uses this "
       "line's parameters (Ped ped, int x); keep one entry\n",
       "3:2: note: the earlier entry for CLEAR_PED_TASKS is here",
       "5:2: note: CLEAR_PED_TASKS is listed again with the same hash and parameter kinds",
       "6:17: warning: the hash 0x1 is also CLEAR_PED_TASKS's (line 5): its calls now take "
       "(float f); give each native its own hash\n    the plugin keeps one parameter list per "
       "hash, the last$",
       "5:2: note: the earlier entry for hash 0x1 is here",
       // The call goes to hash 0x1, whose parameter list is now the last one's (float f).
       "9:17: error: argument 1 \"ped\" of CLEAR_PED_TASKS is not a number: [HASH_LOOP] stops "
       "here; write a number such as 1.5\n    \"float f\" takes a number"});
}

TEST(Checker, Utf16FileGivesOneClearError) {
  // FF FE is the byte order mark of little-endian UTF-16.
  std::string utf16 = "\xFF\xFE";
  // A zero byte after each character is the right little-endian form for ASCII text only. The
  // first 4000 characters become 8000 bytes after the mark.
  for (const char c : std::string(defaultConfigurationText.substr(0, 4000))) {
    utf16 += c;
    utf16 += '\0';
  }
  sim::resetHost();
  // One diagnostic is the whole report. The missing catalogue and the unreadable lines are
  // consequences of the encoding, and listing them as well would bury the cause.
  expectDiagnostics(checkText(utf16),
                    {"1:1: error: the file is saved as Unicode (UTF-16): the plugin finds nothing "
                     "in it; save it as UTF-8 or ANSI\n"});
}

TEST(Checker, HashReusedAfterItsNameMovedOnIsHarmless) {
  sim::resetHost();
  expectDiagnostics(
      checkText("[A]\n X(int a)=0x5\n X(int a)=0x6\n Y(float f)=0x5\n"),
      {"3:2: warning: X is defined again (first at line 2): the plugin uses this line's hash 0x6; "
       "keep one entry\n",
       "2:2: note: the earlier entry for X is here$"});
}

TEST(Checker, FileWithoutCatalogue) {
  sim::resetHost();
  // The fixture catalogue is left off here. Position 0:0 marks a diagnostic about the file as a
  // whole, and it comes before those of single lines.
  const auto report = checkText("[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n");
  expectDiagnostics(
      report, {"0:0: warning: the file has no catalogue: the plugin knows no native "
               "and runs no call; copy the catalogue of the default file\n",
               "2:1: error: the catalogue has no native \"CLEAR_PED_TASKS\": the plugin skips "
               "this line\n    the file has no catalogue entries, so no name is "
               "known"});
  // Empty text is accepted as a file with no lines and gives the same warning, with no second
  // diagnostic.
  expectDiagnostics(checkText(""), {"0:0: warning: the file has no catalogue:"});
}

// A layout with no key for the letter (the simulated host's, made so) gives the code 0xFF, which
// no key reports: the plugin could never be switched on, and the checker says so.
TEST(Checker, LetterWithoutAKeyInTheLayoutIsAWarning) {
  sim::resetHost();
  // This has to stand between the reset and the check: the reset prepares the host, and the check
  // asks it for the key while it reads the settings.
  sim::controls().usLayout = false;
  const auto report = checkText("[Settings]\nmodactivatekey = k\n" + std::string(catalogue));
  expectDiagnostics(report, {"2:18: warning: \"k\" has no key in a US layout: the plugin can "
                             "never be switched on; write F1 to F12 or a digit\n"});
  // The code is the low byte of the look-up's 0xFFFF result.
  EXPECT_EQ(report.summary.keyCode, 0xFFu);
  // A warning without any error gives 1, even though the key can never switch the plugin on.
  EXPECT_EQ(exitStatus(report), 1);
  // The look-up went through the host's layout, not a table of the checker's own.
  EXPECT_TRUE(std::any_of(sim::trace().begin(), sim::trace().end(), [](const sim::HostOp& op) {
    // The letter is looked up as the file has it, a small k, and 0xFFFF is the host's answer for a
    // character no key produces.
    return op.kind == sim::OpKind::keyScan && op.value == 'k' && op.result == 0xFFFF;
  }));
}

// --- The command ---

struct Run {
  int status = 0;
  std::string out;
  std::string err;
};

// Returns all that was written to the stream and closes it, so the caller must not use the stream
// afterwards. A file from std::tmpfile is removed when it is closed, which leaves nothing behind.
std::string readAll(std::FILE* file) {
  // runCheck leaves the position at the end of its output. C also asks for a repositioning between
  // writing to a stream and reading from it, which this call provides.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  while (const auto got = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// Runs the command in this process as main would, with new streams for each call, so no output
// carries over from one run to the next. The streams are read only after runCheck has returned, as
// readAll closes them.
Run run(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Run result;
  result.status = runCheck(args, out, err);
  result.out = readAll(out);
  result.err = readAll(err);
  return result;
}

TEST(CheckCommand, ExitStatusSaysCleanWarningsOrErrors) {
  test::ScratchDir dir;
  // The catalogue is needed for status 0: without one the file would get the 0:0 warning and the
  // run would end with 1.
  const std::string clean = "[Settings]\nmodactivatekey=F9\n" + std::string(catalogue);
  test::writeFile("clean.ini", clean);
  // "yes" is only warned about, since the plugin still starts, switched off. An unknown native, as
  // in error.ini, is an error and raises the status to 2.
  test::writeFile("warn.ini", "[Settings]\ndefaultenabled=yes\n" + std::string(catalogue));
  test::writeFile("error.ini", "[HASH_LOOP]\nCLEAR(ped)\n" + std::string(catalogue));
  EXPECT_EQ(run({"clean.ini"}).status, 0);
  EXPECT_EQ(run({"warn.ini"}).status, 1);
  const auto failed = run({"error.ini"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(failed.out.starts_with("error.ini:2:1: error: the catalogue has no native \"CLEAR\""))
      << failed.out;
  // Without a file name, the plugin's own file in the working folder.
  test::writeFile("Corvantide.ini", clean);
  // An empty argument list is a valid command. The report then starts with the default file's name
  // and its summary line, with no diagnostic before it.
  const auto plain = run({});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.out.starts_with("Corvantide.ini: 0 errors, 0 warnings, 0 notes")) << plain.out;
}

TEST(CheckCommand, NeverWritesTheFile) {
  test::ScratchDir dir;
  // Each line holds something the checker objects to, and the Windows line ends would show any
  // rewriting of the text with plain ones.
  const std::string text = "[settings]\r\nmodactivatekey=f5\r\n[HASH_LOOP]\r\nX(1)\r\n";
  test::writeFile("Corvantide.ini", text);
  // The modification time is compared to the nanosecond besides the content, because writing the
  // same bytes back would leave the text equal and still count as a write.
  struct stat before {};
  ASSERT_EQ(::stat("Corvantide.ini", &before), 0);
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"--json"}).status, 2);
  struct stat after {};
  ASSERT_EQ(::stat("Corvantide.ini", &after), 0);
  EXPECT_EQ(test::readFile("Corvantide.ini"), text);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  // The entries of the scratch folder are counted, so a file left beside the original under any
  // name fails the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);  // no temporary or default file beside it
}

TEST(CheckCommand, MissingOrUnreadableFileIsAClearError) {
  test::ScratchDir dir;
  // The file that cannot be read is reported on the normal output as a diagnostic, with the same
  // status 2 as an error inside a file.
  const auto missing = run({});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("Corvantide.ini: error: cannot read \"./Corvantide.ini\": there is "
                             "no such file; the plugin writes the default file there"),
            std::string::npos)
      << missing.out;
  EXPECT_FALSE(std::filesystem::exists("Corvantide.ini"));  // the checker does not write it

  std::filesystem::create_directory("folder.ini");
  // A folder exists but holds no text, so it has a reason of its own. The text form leaves out the
  // position of such an error, while the JSON form always carries the fields and gives 0 for both.
  const auto folder = run({"--json", "folder.ini"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_TRUE(
      folder.out.starts_with("{\"kind\":\"diagnostic\",\"file\":\"folder.ini\",\"line\":0,"
                             "\"column\":0,\"severity\":\"error\",\"message\":\"cannot "
                             "read \\\"folder.ini\\\": it is a folder"))
      << folder.out;
}

TEST(CheckCommand, FileThatMayNotBeReadIsAClearError) {
  test::ScratchDir dir;
  test::writeFile("locked.ini", "[Settings]\nmodactivatekey=F9\n");
  // The file is written first, as it could not be opened for writing by an ordinary user once its
  // permission bits are gone.
  std::filesystem::permissions("locked.ini", std::filesystem::perms::none);
  // The superuser may read a file whatever its permission bits, so a test run as root would see no
  // refusal without this. The lambda returns its verdict as a bool, and the test takes status 0
  // for true.
  const int status = test::runUnprivileged([] {
    const auto locked = run({"locked.ini"});
    return locked.status == 2 && locked.out.starts_with(
                                     "locked.ini: error: cannot read \"locked.ini\": Permission "
                                     "denied; the plugin cannot read it either");
  });
  EXPECT_EQ(status, 0);
}

TEST(CheckCommand, JsonGivesOneObjectPerDiagnosticAndASummary) {
  test::ScratchDir dir;
  test::writeFile("Corvantide.ini",
                  "[HASH_LOOP]\nCLEAR_PED_TASKS(1)\nCLEAR(ped)\n" + std::string(catalogue));
  const auto json = run({"--json"});
  EXPECT_EQ(json.status, 2);
  std::vector<std::string> lines;
  // Each round takes the text up to the next newline and starts again behind it, so the loop ends
  // when the last object's newline is the last byte. An extra newline inside an object would show
  // as a fourth line.
  for (std::size_t start = 0; start < json.out.size();) {
    const auto end = json.out.find('\n', start);
    lines.push_back(json.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << json.out;
  EXPECT_TRUE(
      lines[0].starts_with("{\"kind\":\"diagnostic\",\"file\":\"Corvantide.ini\","
                           "\"line\":2,\"column\":17,\"severity\":\"warning\","));
  EXPECT_TRUE(
      lines[1].starts_with("{\"kind\":\"diagnostic\",\"file\":\"Corvantide.ini\","
                           "\"line\":3,\"column\":1,\"severity\":\"error\","));
  // The 16 lines are the three above and the 13 of the fixture catalogue. There is no [Settings]
  // section, so the key is the default F5, code 116 (0x74), and the plugin starts switched off.
  // Counts that are zero for a list are left out of "calls" and "setAside".
  EXPECT_EQ(lines[2],
            "{\"kind\":\"summary\",\"file\":\"Corvantide.ini\",\"errors\":1,\"warnings\":1,"
            "\"notes\":0,\"lines\":16,\"natives\":11,\"calls\":{\"loop\":1},"
            "\"setAside\":{\"loop\":1},\"keyCode\":116,"
            "\"key\":\"F5\",\"keyFromUsLayout\":false,\"startsEnabled\":false}");
}

TEST(CheckCommand, UsageErrors) {
  test::ScratchDir dir;
  EXPECT_EQ(run({"--help"}).status, 0);
  const auto unknown = run({"--jsn"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown option \"--jsn\""), std::string::npos);
  // A wrong command line is told on the error output alone, so a program that reads the JSON
  // report never finds usage text in it.
  EXPECT_TRUE(unknown.out.empty());
  EXPECT_EQ(run({"a.ini", "b.ini"}).status, 2);
  // "--" ends the options: a file may be called --json.
  test::writeFile("--json", "[Settings]\nmodactivatekey=F9\n" + std::string(catalogue));
  // Without the "--" this argument would be taken as the option of that name, and the command
  // would check the default file.
  const auto named = run({"--", "--json"});
  EXPECT_EQ(named.status, 0);
  EXPECT_TRUE(named.out.starts_with("--json: 0 errors")) << named.out;
}

// The README's checker session: the reports a player sees, byte for byte. The fixture holds the
// edited sections of the default file; its catalogue is appended here, so the catalogue data is
// not copied. After an intended change of what the checker prints, run the suite with
// CORVANTIDE_UPDATE_GOLDEN=1 to rewrite the expected reports, review the diff, and update the
// README's session to match.
TEST(CheckCommand, ReadmeSessionPrintsItsGoldenReports) {
  const std::filesystem::path golden = CORVANTIDE_GOLDEN_DIR;
  // The newline before the header makes the search match only a line that starts with it, not the
  // same word inside a remark.
  const auto catalogueStart = defaultConfigurationText.find("\n[BUILTIN]\n");
  // Without this check a renamed header would go on as npos, and npos + 1 is 0: the whole default
  // file would be appended instead of its catalogue.
  ASSERT_NE(catalogueStart, std::string_view::npos);
  // Only the presence of the variable counts, so setting it to 0 or to nothing also rewrites the
  // reports.
  const bool update = std::getenv("CORVANTIDE_UPDATE_GOLDEN") != nullptr;
  // The README's session, and a letter key that the Windows build answers through the keyboard
  // layout (the windows stage compares its reports with these).
  for (const std::string fixture : {"checker_session", "checker_letter_key"}) {
    SCOPED_TRACE(fixture);
    const auto sections = test::readFile(golden / (fixture + ".ini"));
    test::ScratchDir dir;
    // The + 1 skips the newline that the search matched, so the appended part begins with the
    // header itself.
    test::writeFile("Corvantide.ini",
                    sections + std::string(defaultConfigurationText.substr(catalogueStart + 1)));
    for (const auto& [args, expected] :
         {std::pair{std::vector<std::string>{}, fixture + ".txt"},
          std::pair{std::vector<std::string>{"--json"}, fixture + ".json"}}) {
      const auto result = run(args);
      EXPECT_EQ(result.status, 2) << expected;
      EXPECT_TRUE(result.err.empty()) << result.err;
      // In an update run the comparison below reads back what was just written and passes. The
      // status and the empty error output are still checked.
      if (update) test::writeFile(golden / expected, result.out);
      EXPECT_EQ(result.out, test::readFile(golden / expected)) << expected;
    }
  }
}

}  // namespace
}  // namespace corvantide::check
