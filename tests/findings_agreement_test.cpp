// One diagnosis: for broken files, every finding the checker prints about a line is one the
// plugin's load made, in Corvantide.log in the same words and with the same severity, and every
// count the checker states about the load is the load record's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

struct BrokenFile {
  const char* name;
  std::string text;  // the catalogue is appended
};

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
  };
  return all;
}

TEST(FindingsAgreement, EveryLineFindingOfTheCheckerIsInTheLogWithItsWordsAndCounts) {
  for (const auto& file : brokenFiles()) {
    SCOPED_TRACE(file.name);
    test::ScratchDir dir;
    test::startFresh();
    const auto text = file.text + std::string(catalogue);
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
    // Each file has a mistake the checker finds on a line: the comparison compared something.
    EXPECT_GT(lineFindings, 0u);
    EXPECT_EQ(report.summary.natives, record.natives);
    for (std::size_t list = 0; list < callListCount; ++list) {
      EXPECT_EQ(report.summary.calls[list], record.lists[list].willRun) << list;
      EXPECT_EQ(report.summary.setAside[list], record.lists[list].setAside) << list;
    }
  }
}

}  // namespace
}  // namespace corvantide
