// One diagnosis: for broken files, every finding the checker prints about a line is one the
// plugin's load made, in Corvantide.log in the same words and with the same severity, and every
// count the checker states about the load is the load record's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "natives/catalogue.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "tests/support/log_items.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/checker.h"

namespace corvantide {
namespace {

constexpr std::string_view catalogue =
    "\n[NATIVES]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " SET_ENTITY_HEALTH(Entity entity, int health, Entity instigator, Hash weaponType)="
    "0x6B76DC1F3AE6E6A3\n"
    " REMOVE_WEAPON_FROM_PED(Ped ped, Hash weaponHash)=0x4899CB088EDF59B8\n"
    " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
    " GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)=0xCFF869CBFA210D82\n"
    " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL ignoreWater, "
    "BOOL p5)=0xC906A7DAB05C8D2B\n"
    " SET_PLAYER_INVINCIBLE(Player player, BOOL toggle)=0x239528EACDC3E7DE\n";

// What only the checker can say, as it sees the whole file's bytes at once: how the file is
// saved, bytes no text holds.
bool isWholeFileNote(const check::Diagnostic& d) {
  return d.line == 0 || d.message.starts_with("the file is saved as ") ||
         d.message.starts_with("the file holds ") || d.message.starts_with("this is not a text");
}

// What a file's check must show besides agreeing with the log.
enum class Expect {
  lineFindings,  // at least one finding about a line, each of them in the log
  nothing,       // no finding at all, in the checker nor in the log
  notText,       // the checker's one verdict that the file is no text, and nothing else
};

struct BrokenFile {
  const char* name;
  std::string text;
  Expect expect = Expect::lineFindings;
  bool withCatalogue = true;  // the catalogue is appended
};

std::string manyUnknownNames() {
  // Twelve different misspellings in two lists: the load looks up the nearest names of the first
  // ten only, and the checker must say no more than the log about the last two.
  std::string text = "[HASH_LOOP]\n";
  for (int i = 0; i < 12; ++i) {
    if (i == 6) text += "[HASH_ONCE_B1]\n";
    text += "CLEAR_PED_TASK" + std::string(1, static_cast<char>('A' + i)) + "(ped)\n";
  }
  return text;
}

// Each a small file with the mistake that the plugin used to keep to itself, or to word apart.
const std::vector<BrokenFile>& brokenFiles() {
  static const std::vector<BrokenFile> all = {
      {"a number for a pointer", "[HASH_LOOP]\nGET_PED_NEARBY_VEHICLES(ped, 5)\n"},
      {"0 for a float*",
       "[HASH_LOOP]\nGET_GROUND_Z_FOR_3D_COORD(1.0, 2.0, 3.0, 0, false, false)\n"},
      {"a decimal for a whole number", "[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(12.5, 0, 0)\n"},
      {"hexadecimal for a whole number", "[HASH_ONCE_B2]\nADVANCE_CLOCK_TIME_TO(0x0C, 0, 0)\n"},
      {"numbers for a hash",
       "[HASH_LOOP]\nREMOVE_WEAPON_FROM_PED(ped, 0)\nREMOVE_WEAPON_FROM_PED(ped, 453432689)\n"},
      {"a hash name in quote marks",
       "[HASH_LOOP]\nREMOVE_WEAPON_FROM_PED(ped, \"WEAPON_PISTOL\")\n"},
      {"a text in quote marks",
       "[HASH_ONCE_B1]\nSET_RADIO_TO_STATION_NAME(\"RADIO_01_CLASS_ROCK\")\n"},
      {"another character than yours", "[HASH_LOOP]\nCLEAR_PED_TASKS(12)\n"},
      {"a call as an argument", "[HASH_LOOP]\nSET_PLAYER_INVINCIBLE(PLAYER_ID(), true)\n"},
      {"lines after a refused conversion",
       "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(noon, 0, 0)\nSET_ENTITY_HEALTH(ped, 200)\n"
       "ADVANCE_CLOCK_TIME_TO(1.5, 0, 0)\nCLEAR_PED_TASKS(ped)\n"},
      {"byte-order mark", "\xEF\xBB\xBF[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(7.5, 0, 0)\nnope\n"},
      {"setting values", "[Settings]\nmodactivatekey=F13\ndefaultenabled=yes\nwritelog=no\n"},
      {"no parentheses and a count", "[HASH_LOOP]\nCLEAR_PED_TASKS\nSET_ENTITY_HEALTH(ped)\n"},
      {"a misspelled name", "[HASH_LOOP]\nSET_PLAYER_INVINCIBL(player, true)\n"},
      {"a header of no call section with calls under it",
       "[HASH_ONCE_b4]\nCLEAR_PED_TASKS(ped)\n; a remark\nADVANCE_CLOCK_TIME_TO(1, 2, 3)\n"
       "[HASH_ONCE_B11]\n[Hash_Loop]\nCLEAR_PED_TASKS(ped)\n"},
      {"unknown settings", "[Settings]\nshownotice=true\nReloadOnSave=True\nmodactivatekey\n"},
      {"a setting set again",
       "[Settings]\nshownotices=true\nshownotices=false\nmodactivatekey=F6\nmodactivatekey=F7\n"
       "reloadonsave=yes\nreloadonsave=true\n"},
      {"calls outside the call sections",
       "CLEAR_PED_TASKS(ped)\n[Settings]\nCLEAR_PED_TASKS(ped)\n[CLOCK]\n"
       "ADVANCE_CLOCK_TIME_TO(1, 2, 3)\nNOPE(1)\nMY_NATIVE=0x1234\n"},
      {"a catalogue line in a call section", "[HASH_LOOP]\n MY_OWN_NATIVE(Ped ped)=0x1234ABCD\n"},
      {"text after the call",
       "[HASH_LOOP]\nCLEAR_PED_TASKS(ped) now\nCLEAR_PED_TASKS(ped); CLEAR_PED_TASKS(ped)\n"
       "CLEAR_PED_TASKS)ped(\n"},
      {"remarks in a call section",
       "[HASH_LOOP]\n; a remark\n# another\n// and one more\nCLEAR_PED_TASKS(ped) ; why\n"
       "CLEAR_PED_TASKS(ped) // and how\n",
       Expect::nothing},
      {"carriage returns that end no line",
       "[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\rCLEAR_PED_TASKS(ped)\n[CLOCK]\n\r\n; x\ry\n"},
      {"headers read otherwise",
       "[settings]\nmodactivatekey=F6\n  [Settings]\ndefaultenabled=true\n[Settings] x\n"
       "  [HASH_LOOP]\nwritelog=true\n[HASH_ONCE_B01]\nCLEAR_PED_TASKS(ped)\n[HASH_LOOP]\n"
       "[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"},
      {"settings outside [Settings]",
       "modactivatekey=F6\n[HASH_LOOP]\nwritelog=false\n[CLOCK]\nshownotices=true\n"
       "[HASH_ONCE_b2]\ndefaultenabled=true\n"},
      {"a few NUL bytes", std::string("[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\0\n", 34)},
      {"control bytes in a file that loads",
       "[HASH_LOOP]\n;" + std::string(80, '\x01') + "\nCLEAR_PED_TASKS(ped) x\n"},
      {"nothing but NUL bytes", std::string(300, '\0'), Expect::notText, false},
      {"suggestions for the first ten names", manyUnknownNames()},
  };
  return all;
}

TEST(FindingsAgreement, EveryLineFindingOfTheCheckerIsInTheLogWithItsWordsAndCounts) {
  for (const auto& file : brokenFiles()) {
    SCOPED_TRACE(file.name);
    test::ScratchDir dir;
    test::startFresh();
    const auto text = file.text + std::string(file.withCatalogue ? catalogue : "");
    test::writeFile("Corvantide.ini", text);
    loadConfiguration();
    const auto record = loadRecord;
    const auto items = test::logItemsOf(test::readFile("Corvantide.log"));
    const auto report = check::checkText(text);
    std::size_t lineFindings = 0;
    for (const auto& d : report.diagnostics) {
      if (isWholeFileNote(d)) continue;
      ++lineFindings;
      auto printed = check::textLine("Corvantide.ini", d);
      printed.pop_back();
      EXPECT_NE(std::find(items.begin(), items.end(), printed), items.end())
          << "the checker prints\n  " << printed << "\nbut the log has none such";
    }
    switch (file.expect) {
      case Expect::lineFindings:
        // The file has a mistake the checker finds on a line: the comparison compared something.
        EXPECT_GT(lineFindings, 0u);
        break;
      case Expect::nothing:
        EXPECT_TRUE(report.diagnostics.empty()) << check::formatText("Corvantide.ini", report);
        EXPECT_TRUE(items.empty()) << test::readFile("Corvantide.log");
        break;
      case Expect::notText:
        ASSERT_EQ(report.diagnostics.size(), 1u) << check::formatText("Corvantide.ini", report);
        EXPECT_TRUE(report.diagnostics[0].message.starts_with("this is not a text file"));
        EXPECT_EQ(record.natives, 0u);
        break;
    }
    EXPECT_EQ(report.summary.natives, record.natives);
    for (std::size_t list = 0; list < callListCount; ++list) {
      EXPECT_EQ(report.summary.calls[list], record.lists[list].willRun) << list;
      EXPECT_EQ(report.summary.setAside[list], record.lists[list].setAside) << list;
    }
  }
}

// The default file, as the plugin writes it (CR LF), holds no line the load must walk the file
// again for: the catalogue's pass notes none, and the load finds nothing to say.
TEST(FindingsAgreement, TheDefaultFileNeedsNoSecondWalk) {
  test::ScratchDir dir;
  test::startFresh();
  loadConfiguration();  // writes the default file, then reads it
  ASSERT_EQ(loadRecord.natives, 6673u);
  EXPECT_FALSE(catalogueReadNotes.loneCarriageReturn);
  EXPECT_FALSE(catalogueReadNotes.linesOutsideCallSections);
  EXPECT_TRUE(loadRecord.items.empty());
}

}  // namespace
}  // namespace corvantide
