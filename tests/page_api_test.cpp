// The page's answers (page/api.h): the check is the checker's own report, the lines' fates agree
// with the plugin's counts, the catalogue's kinds are the core's, the default file is what the
// plugin writes, every answer is valid JSON in valid UTF-8, and a fix applied makes its finding go.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "findings/quote.h"
#include "fuzz/checks/checker_check.h"
#include "natives/catalogue.h"
#include "page/api.h"
#include "platform/sim/sim_host.h"
#include "tests/support/checker_fixtures.h"
#include "tests/support/json_value.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide {
namespace {

using test::Json;
using namespace std::string_view_literals;

std::string withCatalogue(std::string_view file) {
  return std::string(file) + std::string(check::fixtures::catalogue) +
         std::string(check::fixtures::pointerCatalogue);
}

// Valid JSON, and nothing in it a valid UTF-8 reader would replace or a terminal act on: the
// escaper leaves such a text as it is.
void expectValidAnswer(const std::string& answer) {
  EXPECT_TRUE(fuzz::isJsonValue(answer)) << escaped(answer, 400);
  EXPECT_EQ(escaped(answer, answer.size()), answer) << "a raw control byte or invalid UTF-8";
}

// Files with mistakes of many kinds (the fixtures' catalogue follows each).
const std::vector<std::string> brokenFiles = {
    "[Settings]\nmodactivatekey=f9\ndefaultenabled=yes\nmodactivatekey=F7\nbogus=1\n"
    "[HASH_LOOP]\nCLEAR_PED_TASK(ped)\nADVANCE_CLOCK_TIME_TO(12, noon, 0)\nCLEAR_PED_TASKS(ped)\n",
    "[HASH_ONCE_B1]\nGET_GROUND_Z_FOR_3D_COORD(1, 2, 3, 0, false, false)\n"
    "REMOVE_WEAPON_FROM_PED(ped, 453432689)\nSET_ENTITY_VISIBLE(ped, true)\n; a remark\n"
    "INVALIDATE_IDLE_CAM\n[HASH_ONCE_Q2]\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_A3]\n"
    "SET_RADIO_TO_STATION_NAME(\"RADIO_02_POP\")\nINVALIDATE_IDLE_CAM()\n",
    "\xEF\xBB\xBF[HASH_LOOP]\r\nTASK::CLEAR_PED_TASKS(ped)\r\nclear_ped_tasks(ped)\r\n"
    "INVALIDATE_IDLE_CAM() ; after\r\n[HASH_ONCE_Y10]\r\nSET_PLAYER_WANTED_LEVEL(player, 0, "
    "false)\r\n",
};

TEST(PageApi, FindingsAreTheCheckersReport) {
  for (const auto& file : brokenFiles) {
    const auto text = withCatalogue(file);
    const auto report = check::checkText(text, page::findingsShownPerKind);
    const auto answer = page::checkJson(text);
    expectValidAnswer(answer);
    const auto json = test::parseJson(answer);
    const auto& findings = json["findings"];
    ASSERT_EQ(findings.size(), report.diagnostics.size()) << answer;
    ASSERT_FALSE(report.diagnostics.empty());
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const auto& want = report.diagnostics[i];
      const auto& got = findings[i];
      EXPECT_EQ(got["line"].integer(), want.line);
      EXPECT_EQ(got["column"].integer(), want.column);
      EXPECT_EQ(got["severity"].string, check::severityName(want.severity));
      EXPECT_EQ(got["message"].string, want.message);
      EXPECT_EQ(got["detail"].string, want.detail);
      ASSERT_EQ(got["fix"].isNull(), !want.fix.has_value()) << want.message;
      if (want.fix) {
        EXPECT_EQ(got["fix"]["line"].integer(), want.fix->line);
        EXPECT_EQ(got["fix"]["column"].integer(), want.fix->column);
        EXPECT_EQ(got["fix"]["length"].integer(), want.fix->length);
        EXPECT_EQ(got["fix"]["text"].string, want.fix->text);
        EXPECT_EQ(got["fix"]["label"].string, want.fix->label);
      }
    }
    const auto& summary = json["summary"];
    EXPECT_EQ(summary["errors"].integer(), report.summary.errors);
    EXPECT_EQ(summary["warnings"].integer(), report.summary.warnings);
    EXPECT_EQ(summary["notes"].integer(), report.summary.notes);
    EXPECT_EQ(summary["natives"].integer(), report.summary.natives);
    EXPECT_EQ(summary["linesSetAside"].integer(), report.summary.setAsideTotal());
  }
}

// Each call line that runs is in its list's calls, in line order, and each list has as many as
// the plugin's load counts; the lines of a list that do not run are the lines it sets aside.
TEST(PageApi, LinesAgreeWithTheListsAndTheCounts) {
  std::size_t runningLines = 0;
  for (const auto& file : brokenFiles) {
    const auto text = withCatalogue(file);
    const auto report = check::checkText(text);
    const auto json = test::parseJson(page::checkJson(text));
    const auto& lists = json["summary"]["lists"];
    ASSERT_EQ(lists.size(), callListCount);
    for (std::size_t index = 0; index < callListCount; ++index) {
      const auto& list = lists[index];
      EXPECT_EQ(list["id"].string, listTag(listAt(index)));
      EXPECT_EQ(list["header"].string, listName(listAt(index)));
      EXPECT_EQ(list["calls"].size(), report.summary.calls[index]) << list["id"].string;
      EXPECT_EQ(list["setAside"].integer(), report.summary.setAside[index]);
      std::vector<std::size_t> running;
      std::size_t notRunning = 0;
      for (const auto& line : json["lines"].array)
        if (line["role"].string == "call" && !line["list"].isNull() &&
            line["list"].string == list["id"].string)
          line["runs"].boolean ? running.push_back(line["line"].integer()) : void(++notRunning);
      std::vector<std::size_t> listed;
      for (const auto& call : list["calls"].array) listed.push_back(call["line"].integer());
      EXPECT_EQ(running, listed) << list["id"].string;
      EXPECT_EQ(notRunning, report.summary.setAside[index]) << list["id"].string;
      runningLines += running.size();
    }
  }
  EXPECT_GT(runningLines, 0u);
}

TEST(PageApi, LinesSayWhatHeadersAndSettingsDo) {
  const auto json = test::parseJson(page::checkJson(withCatalogue(brokenFiles[0])));
  const auto lineAt = [&](std::size_t number) -> std::optional<Json> {
    for (const auto& line : json["lines"].array)
      if (line["line"].integer() == number) return line;
    return std::nullopt;
  };
  // modactivatekey on line 2 is set again on line 4, which the plugin uses.
  struct Expected {
    std::size_t line;
    const char* role;
    bool runs;
  };
  for (const auto& want :
       {Expected{1, "header", false}, Expected{2, "setting", false}, Expected{3, "setting", true},
        Expected{4, "setting", true}, Expected{6, "header", true}, Expected{7, "call", false},
        Expected{8, "call", false}, Expected{9, "call", false}}) {
    const auto line = lineAt(want.line);
    ASSERT_TRUE(line) << want.line;
    EXPECT_EQ((*line)["role"].string, want.role) << want.line;
    EXPECT_EQ((*line)["runs"].boolean, want.runs) << want.line;
  }
  EXPECT_FALSE(lineAt(5)) << "an unknown setting is no setting line";
  EXPECT_EQ(json["summary"]["key"].string, "F7");
  EXPECT_TRUE(json["summary"]["keyFromFile"].boolean);
}

// The kind the page offers for each parameter is the one the plugin converts an argument for.
TEST(PageApi, CatalogueKindsAreTheCoresClassification) {
  struct Param {
    const char* declaration;
    const char* kind;
    const char* pointee;  // nullptr: not a pointer
  };
  const std::vector<Param> params = {
      {"int hour", "int", nullptr},           {"float speed", "float", nullptr},
      {"BOOL toggle", "bool", nullptr},       {"Hash weaponHash", "hash", nullptr},
      {"Ped ped", "entity", nullptr},         {"Player player", "entity", nullptr},
      {"Vehicle vehicle", "entity", nullptr}, {"Entity entity", "entity", nullptr},
      {"const char* name", "text", nullptr},  {"Any p0", "int", nullptr},
      {"float* groundZ", "pointer", "float"}, {"Vector3* position", "pointer", "vector"},
      {"int* count", "pointer", "int"},       {"Any* data", "pointer", "int"},
      {"BOOL* found", "pointer", "int"},      {"char* text", "pointer", "any"},
      {"ScrWeird* x", "pointer", "any"},      {"int\tx", "int", nullptr},
  };
  std::string declarations;
  for (const auto& param : params)
    declarations += (declarations.empty() ? "" : ", ") + std::string(param.declaration);
  const auto text = "[CATALOGUE]\n EVERY_KIND(" + declarations + ")=0x1234\n";
  const auto answer = page::catalogueJson(text);
  expectValidAnswer(answer);
  const auto json = test::parseJson(answer);
  ASSERT_EQ(json["natives"].size(), 1u);
  const auto& native = json["natives"][0];
  EXPECT_EQ(native["name"].string, "EVERY_KIND");
  EXPECT_EQ(native["subject"].string, "CATALOGUE");
  EXPECT_EQ(native["line"].integer(), 2u);
  EXPECT_EQ(native["hash"].string, "0x1234");
  ASSERT_EQ(native["params"].size(), params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& got = native["params"][i];
    EXPECT_EQ(got["text"].string, params[i].declaration);
    EXPECT_EQ(got["kind"].string, params[i].kind) << params[i].declaration;
    EXPECT_EQ(got["pointee"].isNull(), params[i].pointee == nullptr) << params[i].declaration;
    if (params[i].pointee) {
      EXPECT_EQ(got["pointee"].string, params[i].pointee);
    }
    // The table agrees with the core itself.
    const bool pointer = pointeeOfDeclaration(params[i].declaration) != Pointee::none;
    EXPECT_EQ(pointer, params[i].pointee != nullptr) << params[i].declaration;
  }
  EXPECT_EQ(native["params"][0]["name"].string, "hour");
  EXPECT_EQ(native["params"][0]["type"].string, "int");
  EXPECT_EQ(native["params"][10]["type"].string, "float*");
}

// A name defined twice: the page offers the entry the plugin keeps (the last), once.
TEST(PageApi, CatalogueListsTheEntryThePluginKeeps) {
  const auto json = test::parseJson(
      page::catalogueJson("[A]\n TWICE(int a)=0x1\n ONCE()=0x2\n[B]\n TWICE(float a)=0x1\n"));
  ASSERT_EQ(json["natives"].size(), 2u);
  const auto& twice = json["natives"][0];
  EXPECT_EQ(twice["name"].string, "TWICE");
  EXPECT_EQ(twice["line"].integer(), 5u);
  EXPECT_EQ(twice["subject"].string, "B");
  EXPECT_EQ(twice["params"][0]["kind"].string, "float");
  EXPECT_EQ(json["natives"][1]["params"].size(), 0u);
}

TEST(PageApi, DefaultFileIsWhatThePluginWritesWithWindowsLineEnds) {
  test::ScratchDir dir;
  writeDefaultConfiguration();
  const auto written = test::readFile("Corvantide.ini");
  std::string windows;
  for (const char c : written) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(page::defaultFileText(), windows);
  // And the page's check of it finds nothing, as the checker finds nothing in the default file.
  const auto json = test::parseJson(page::checkJson(page::defaultFileText()));
  EXPECT_EQ(json["findings"].size(), 0u);
  EXPECT_EQ(json["summary"]["natives"].integer(), 6673u);
}

// Whatever bytes a line holds, the answers are valid JSON in valid UTF-8, and the bytes come back
// as the escaper's characters (an invalid byte as the character of its number).
TEST(PageApi, AnyBytesGiveValidJson) {
  const std::vector<std::string> files = {
      std::string("[HASH_LOOP]\nBAD\xFF\xC3(1)\nCLEAR_PED_TASKS(p\0ed)\n"sv),
      "[Settings]\nmodactivatekey=\x1B[31m\"\\\n[HASH_LOOP]\n\"QUOTE\\D\"(1)\n",
      std::string("[CAT]\n N\xE9\0W(int \xFF)=0x1\n"sv) + "[HASH_LOOP]\nN\xE9(1)\n",
  };
  for (const auto& file : files) {
    const auto text = withCatalogue(file);
    for (const auto& answer : {page::checkJson(text), page::catalogueJson(text)}) {
      expectValidAnswer(answer);
      EXPECT_NO_THROW(test::parseJson(answer));
    }
  }
  const auto json = test::parseJson(page::checkJson(withCatalogue(files[0])));
  bool shown = false;
  for (const auto& finding : json["findings"].array)
    shown = shown || finding["message"].string.find("\\xFF") != std::string::npos;
  EXPECT_TRUE(shown) << "the invalid byte is shown, escaped";
}

TEST(PageApi, OutOfMemoryAnswerIsACompleteAnswer) {
  const auto answer = page::outOfMemoryJson();
  expectValidAnswer(answer);
  const auto json = test::parseJson(answer);
  ASSERT_EQ(json["findings"].size(), 1u);
  EXPECT_EQ(json["findings"][0]["severity"].string, "error");
  EXPECT_EQ(json["summary"]["lists"].size(), callListCount);
  EXPECT_EQ(json["summary"]["errors"].integer(), 1u);
  EXPECT_TRUE(json["outOfMemory"].boolean);
}

// A fix written over its line makes its finding go: the line checks clean afterwards. Where the
// finding has no one sure text (names equally near), there is no fix.
TEST(PageApi, AFixAppliedMakesItsFindingGo) {
  struct Case {
    const char* line;
    const char* fixed;  // the line after the fix
  };
  const std::vector<Case> cases = {
      {"CLEAR_PED_TASK(ped)", "CLEAR_PED_TASKS(ped)"},
      {"clear_ped_tasks(ped)", "CLEAR_PED_TASKS(ped)"},
      {"TASK::CLEAR_PED_TASKS(ped)", "CLEAR_PED_TASKS(ped)"},
      {"0xE1EF3C1216AFF2CD(ped)", "CLEAR_PED_TASKS(ped)"},
      {"GET_GROUND_Z_FOR_3D_COORD(1, 2, 3, 0, false, false)",
       "GET_GROUND_Z_FOR_3D_COORD(1, 2, 3, &, false, false)"},
      {"DELETE_VEHICLE(vehicle)", "DELETE_VEHICLE(&vehicle)"},
      {"REMOVE_WEAPON_FROM_PED(ped, 453432689)", "REMOVE_WEAPON_FROM_PED(ped, 0x1B06D571)"},
      {"modactivatekye=F6", "modactivatekey=F6"},
  };
  for (const auto& c : cases) {
    const bool setting = std::string_view(c.line).find('=') != std::string_view::npos;
    const auto file = [&](std::string_view line) {
      return withCatalogue((setting ? "[Settings]\n" : "[HASH_LOOP]\n") + std::string(line) + "\n");
    };
    const auto before = test::parseJson(page::checkJson(file(c.line)));
    std::optional<Json> fix;
    for (const auto& finding : before["findings"].array)
      if (finding["line"].integer() == 2 && !finding["fix"].isNull()) fix = finding["fix"];
    ASSERT_TRUE(fix) << c.line;
    ASSERT_EQ((*fix)["line"].integer(), 2u);
    std::string line = c.line;
    line.replace((*fix)["column"].integer() - 1, (*fix)["length"].integer(), (*fix)["text"].string);
    EXPECT_EQ(line, c.fixed);
    const auto after = test::parseJson(page::checkJson(file(line)));
    for (const auto& finding : after["findings"].array)
      EXPECT_NE(finding["line"].integer(), 2u) << line << ": " << finding["message"].string;
  }
  // Two names one edit away each: the player chooses, and the page offers no fix.
  const auto ambiguous = test::parseJson(page::checkJson(withCatalogue(
      "[HASH_LOOP]\nSET_ABC(1)\n[MORE]\n SET_ABD(int a)=0x5\n SET_ABE(int a)=0x6\n")));
  ASSERT_FALSE(ambiguous["findings"].array.empty());
  EXPECT_NE(ambiguous["findings"][0]["message"].string.find("SET_ABD"), std::string::npos);
  EXPECT_TRUE(ambiguous["findings"][0]["fix"].isNull());
}

}  // namespace
}  // namespace corvantide
