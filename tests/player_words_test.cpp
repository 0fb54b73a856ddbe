// The words a player reads. Lines players write (a name in lower case, an argument left out, a
// decimal for a whole number, yes for true, a file saved with a BOM, lines copied from forums and
// other tools) get, from the checker and from the load log alike, one first line that says what
// is wrong, what the plugin does and what to write instead. And no message of the checker, the
// log or the simulator shows the implementation: a library's function names, a key's code.
#include "tests/support/player_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "runtime/loader.h"
#include "tests/support/log_items.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide {
namespace {

// The sections of a case, then the default file's catalogue: the natives a player really has.
std::string withCatalogue(std::string_view sections) {
  const auto start = defaultConfigurationText.find("\n[BUILTIN]\n");
  return std::string(sections) + std::string(defaultConfigurationText.substr(start + 1));
}

// The load log's items for `text` (loaded as the plugin loads it): each its first line and,
// after a line end, its detail.
std::vector<std::string> logItems(const std::string& text) {
  test::ScratchDir dir;
  test::startFresh();
  test::writeFile("Corvantide.ini", text);
  loadConfiguration();
  return test::logItemsOf(test::readFile("Corvantide.log"));
}

std::string firstLine(const std::string& entry) { return entry.substr(0, entry.find('\n')); }

struct WhyCase {
  const char* name;
  const char* sections;
  std::size_t line;   // of the line the case is about
  const char* first;  // the checker's first line about it, without the file name; "": none
  bool inLog;         // the load log reports it too, with the same first line
};

void PrintTo(const WhyCase& c, std::ostream* out) { *out << c.name; }

const WhyCase whyCases[] = {
    {"SavedWithABom", "\xEF\xBB\xBF[Settings]\nmodactivatekey=F9\n", 1,
     "1:1: note: the file is saved as \"UTF-8 with BOM\": the plugin skips the three invisible "
     "bytes before line 1",
     false},
    {"LowerCaseName", "[HASH_LOOP]\nclear_ped_tasks(ped)\n", 2,
     "2:1: error: the catalogue has no native \"clear_ped_tasks\": the plugin skips this "
     "line; write "
     "CLEAR_PED_TASKS",
     true},
    {"ArgumentLeftOut", "[HASH_ONCE_B2]\nSET_ENTITY_HEALTH(ped, 200)\n", 2,
     "2:1: error: SET_ENTITY_HEALTH takes 4 arguments but this line gives 2: the plugin skips "
     "this call; give all 4",
     true},
    {"DecimalForAWholeNumber", "[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(12.5, 0, 0)\n", 2,
     "2:23: warning: argument 1 \"12.5\" of ADVANCE_CLOCK_TIME_TO is not a whole number: the "
     "plugin reads 12; write 12",
     true},
    {"YesForABoolInACall", "[HASH_ONCE_B2]\nSET_ENTITY_VISIBLE(ped, yes, false)\n", 2,
     "2:25: error: argument 2 \"yes\" of SET_ENTITY_VISIBLE is not true or false: "
     "[HASH_ONCE_B2] stops here; write true",
     true},
    {"OffForABoolInACall", "[HASH_ONCE_B2]\nFREEZE_ENTITY_POSITION(ped, off)\n", 2,
     "2:29: error: argument 2 \"off\" of FREEZE_ENTITY_POSITION is not true or false: "
     "[HASH_ONCE_B2] stops here; write false",
     true},
    {"YesForDefaultEnabled", "[Settings]\ndefaultenabled=yes\n", 2,
     "2:16: warning: \"yes\" is not true: the plugin starts switched off; write true", true},
    {"KeyNameInLowerCase", "[Settings]\nmodactivatekey=f9\n", 2,
     "2:16: warning: \"f9\" is no key name: the plugin uses F5 instead; write F9", true},
    {"NamespacePrefix",
     "[HASH_LOOP]\nPLAYER::SET_PLAYER_WANTED_LEVEL(PLAYER::PLAYER_ID(), 0, false);\n", 2,
     "2:1: error: the catalogue has no native \"PLAYER::SET_PLAYER_WANTED_LEVEL\": the "
     "plugin skips this "
     "line; drop PLAYER::",
     true},
    {"PlayerIdAsAnArgument", "[HASH_LOOP]\nSET_PLAYER_WANTED_LEVEL(PLAYER_ID(), 0, false)\n", 2,
     "2:25: error: PLAYER_ID() cannot be an argument: the plugin skips this call; write player",
     true},
    {"PlayerPedIdAsAnArgument", "[HASH_LOOP]\nSET_ENTITY_HEALTH(PLAYER_PED_ID(), 200, 0, 0)\n", 2,
     "2:19: error: PLAYER_PED_ID() cannot be an argument: the plugin skips this call; write ped",
     true},
    // The argument count fits, so the call stops at the text "PLAYER_PED_ID(".
    {"PlayerPedIdAsTheOnlyArgument", "[HASH_ONCE_X1]\nDOES_ENTITY_EXIST(PLAYER_PED_ID())\n", 2,
     "2:19: error: PLAYER_PED_ID() cannot be an argument: [HASH_ONCE_X1] stops here; write ped",
     true},
    {"VehicleAsAnArgument",
     "[HASH_LOOP]\nSET_VEHICLE_FORWARD_SPEED(GET_VEHICLE_PED_IS_IN(PLAYER_PED_ID(), false), "
     "30.0)\n",
     2,
     "2:27: error: GET_VEHICLE_PED_IS_IN(...) cannot be an argument: the plugin skips this call; "
     "write vehicle",
     true},
    // Remarks, on a line of their own or after a call: the plugin ignores them as the player
    // means, and nothing says more.
    {"SemicolonAfterTheCall", "[HASH_LOOP]\nCLEAR_PED_TASKS(ped);\n", 2, "", true},
    {"RemarkAfterTheCall", "[HASH_LOOP]\nCLEAR_PED_TASKS(ped) // stop what you do\n", 2, "", true},
    {"RemarkLine", "[HASH_LOOP]\n// CLEAR_PED_TASKS(ped)\n", 2, "", true},
    {"SemicolonRemarkLine", "[HASH_LOOP]\n; CLEAR_PED_TASKS(ped)\n", 2, "", true},
};

class WhyCases : public ::testing::TestWithParam<WhyCase> {};

TEST_P(WhyCases, CheckerAndLogSayTheSameFirstLine) {
  const auto& c = GetParam();
  const auto text = withCatalogue(c.sections);
  sim::resetHost();
  const auto report = check::checkText(text);
  std::vector<check::Diagnostic> atLine;
  for (const auto& d : report.diagnostics)
    if (d.line == c.line) atLine.push_back(d);
  const auto prefix = "Corvantide.ini:" + std::to_string(c.line) + ":";
  std::vector<std::string> logged;
  for (const auto& item : logItems(text))
    if (item.starts_with(prefix)) logged.push_back(item);
  if (*c.first == '\0') {
    EXPECT_TRUE(atLine.empty()) << formatText("Corvantide.ini", report);
    EXPECT_TRUE(logged.empty()) << logged.front();
    return;
  }
  ASSERT_FALSE(atLine.empty()) << formatText("Corvantide.ini", report);
  const auto shown = check::textLine("Corvantide.ini", atLine.front());
  EXPECT_EQ(firstLine(shown), std::string("Corvantide.ini:") + c.first);
  // One line of about 100 characters; what explains more is on the next.
  EXPECT_LE(atLine.front().message.size(), 110u) << atLine.front().message;

  if (c.inLog) {
    ASSERT_EQ(logged.size(), 1u);
    // The first line and the detail both, as the checker's report gives them.
    EXPECT_EQ(logged.front() + "\n", shown);
  } else {
    EXPECT_TRUE(logged.empty()) << logged.front();
  }
}

INSTANTIATE_TEST_SUITE_P(PlayerWords, WhyCases, ::testing::ValuesIn(whyCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The whole report of each case, details included, as a golden file: the words a player reads,
// reviewed as a diff when they change (CORVANTIDE_UPDATE_GOLDEN=1 rewrites it).
TEST(PlayerWords, WhyCasesPrintTheirGoldenReports) {
  std::string all;
  for (const auto& c : whyCases) {
    const auto text = withCatalogue(c.sections);
    sim::resetHost();
    const auto report = check::checkText(text);
    all += std::string("== ") + c.name + "\n";
    // The case's lines; the invisible BOM is shown by name.
    std::string_view sections(c.sections);
    if (sections.starts_with("\xEF\xBB\xBF")) {
      all += "(BOM)";
      sections.remove_prefix(3);
    }
    all += sections;
    all += "-- corvantide-check\n";
    for (const auto& d : report.diagnostics) all += check::textLine("Corvantide.ini", d);
    all += check::textLine("Corvantide.ini", report.summary);
    all += "-- Corvantide.log\n";
    for (const auto& item : logItems(text)) all += item + "\n";
  }
  const auto path = std::filesystem::path(CORVANTIDE_GOLDEN_DIR) / "player_words.txt";
  if (std::getenv("CORVANTIDE_UPDATE_GOLDEN") != nullptr) test::writeFile(path, all);
  EXPECT_EQ(all, test::readFile(path)) << "regenerate with CORVANTIDE_UPDATE_GOLDEN=1";
  EXPECT_EQ(test::implementationWordsIn(all), std::vector<std::string>{});
}

// The key is named, never given as a code: the checker's summary and the log's head.
TEST(PlayerWords, TheOnOffKeyIsNamedNotNumbered) {
  for (const auto* settings : {"[Settings]\nmodactivatekey=F9\n", "[Settings]\nmodactivatekey=k\n",
                               "[Settings]\nmodactivatekey=7\n", "[HASH_LOOP]\n"}) {
    SCOPED_TRACE(settings);
    const auto text = withCatalogue(settings);
    sim::resetHost();
    const auto summary = check::textLine("Corvantide.ini", check::checkText(text).summary);
    test::ScratchDir dir;
    test::startFresh();
    test::writeFile("Corvantide.ini", text);
    loadConfiguration();
    const auto log = test::readFile("Corvantide.log");
    EXPECT_EQ(test::implementationWordsIn(summary + log), std::vector<std::string>{});
    const auto key = std::string_view(settings).find("k\n") != std::string_view::npos  ? "K"
                     : std::string_view(settings).find("7") != std::string_view::npos  ? "7"
                     : std::string_view(settings).find("F9") != std::string_view::npos ? "F9"
                                                                                       : "F5";
    EXPECT_NE(summary.find(std::string("on/off key ") + key), std::string::npos) << summary;
    EXPECT_NE(log.find(std::string("settings: modactivatekey ") + key + " ("), std::string::npos)
        << log;
  }
}

// The scan itself catches what it is meant to: each of these lines has an implementation word.
TEST(PlayerWords, TheScanFindsImplementationWords) {
  for (const auto* line :
       {"cannot be converted (\"invalid stoi argument\")", "stof argument out of range",
        "threw std::out_of_range", "on/off key F5 (0x74); starts off", "the K key (0x4B)",
        "the on/off key is 0xFF, which no key reports", "begins with a UTF-8 byte-order mark",
        "from_chars failed", "e.what() said so"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(test::implementationWordsIn(line).size(), 1u);
  }
  for (const auto* line : {"the hash 0x1 is also X's", "hashed as a name, to 0x29B8DFB0",
                           "GET_HASH_KEY(const char* string)=0xD24D37CC275948CC",
                           "stories of a stoic", "on/off key K (on a US layout)"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(test::implementationWordsIn(line).empty());
  }
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every message the tests make: the golden reports and traces, and the checker (text and JSON),
// the load log and the simulator over the fuzzers' configuration files and the cases above.
TEST(PlayerWords, NoMessageShowsTheImplementation) {
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  for (const auto& path : filesIn(CORVANTIDE_FUZZ_DIR "/corpus/config"))
    files.emplace_back(path.filename().string(), test::readFile(path));
  // The cases above in one file (the one whose file begins with a BOM first).
  std::string cases;
  for (const auto& c : whyCases) cases += c.sections;
  files.emplace_back("why.ini", withCatalogue(cases));
  std::string all;
  for (const auto& path : filesIn(CORVANTIDE_GOLDEN_DIR))
    if (path.extension() != ".ini") all += test::readFile(path);
  for (const auto& [name, text] : files) {
    sim::resetHost();
    const auto report = check::checkText(text);
    all += formatText(name, report) + formatJson(name, report);
    test::ScratchDir dir;
    test::startFresh();
    test::writeFile("Corvantide.ini", text);
    loadConfiguration();
    all += test::readFile("Corvantide.log");
  }
#ifdef CORVANTIDE_SIM_PATH
  // The simulator's built-in session on each file, its trace in text and in JSON.
  for (const auto& [name, text] : files) {
    test::ScratchDir dir;
    test::writeFile("Corvantide.ini", text);
    for (const std::string options : {"", "--json "}) {
      const auto command =
          "timeout 60 '" CORVANTIDE_SIM_PATH "' " + options + "Corvantide.ini >sim.out 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << name;
      std::istringstream trace(test::readFile("sim.out"));
      for (std::string line; std::getline(trace, line);) all += line + "\n";
    }
  }
#endif
  const auto found = test::implementationWordsIn(all);
  std::string shown;
  for (const auto& f : found) shown += "\n  " + f;
  EXPECT_TRUE(found.empty()) << found.size() << " lines:" << shown;
}

}  // namespace
}  // namespace corvantide
