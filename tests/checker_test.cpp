#include "tools/check/checker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "exec/out_arguments.h"
#include "tests/support/scratch_dir.h"
#include "tools/check/suggestions.h"

namespace corvantide::check {
namespace {

// Appended to every fixture, so the fixture's own lines are numbered from 1 and its calls
// resolve against a catalogue that stands further down the file, as in the default file.
constexpr std::string_view catalogue =
    "\n[FIXTURE_CATALOGUE]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " TASK_VEHICLE_DRIVE_WANDER(Ped ped, Vehicle vehicle, float speed, int drivingStyle)="
    "0x480142959D337D00\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
    " REMOVE_WEAPON_FROM_PED(Ped ped, Hash weaponHash)=0x4899CB088EDF59B8\n"
    " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL ignoreWater, "
    "BOOL p5)=0xC906A7DAB05C8D2B\n"
    " SET_ENTITY_VISIBLE(Entity entity, BOOL toggle, BOOL p2)=0xEA1C610A04DB6BBB\n"
    " SET_PLAYER_WANTED_LEVEL(Player player, int wantedLevel, BOOL disableNoMission)="
    "0x39FF19C64EF7DA5B\n"
    " GET_HASH_KEY(const char* string)=0xD24D37CC275948CC\n"
    " SET_TEXT_FOR(char* text, int p1)=0x1111\n";

// Pointers of each kind an "&" form is read for, after the catalogue above in the table fixtures.
constexpr std::string_view pointerCatalogue =
    " DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\n"
    " GET_CURRENT_PED_WEAPON(Ped ped, Hash* weaponHash, BOOL p2)=0x3A87E44BB9A01D54\n"
    " GET_POS(Vector3* position, BOOL* found)=0x2222\n";

std::string render(const Diagnostic& d) {
  return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + severityName(d.severity) +
         ": " + d.message;
}

// Each expected diagnostic is "LINE:COLUMN: severity: fragment": the position and severity must
// be exact, and the message must contain the fragment (end it, when the fragment ends in "$").
// The list must match in full, in order.
void expectDiagnostics(const Report& report, const std::vector<std::string>& expected) {
  std::vector<std::string> actual;
  for (const auto& d : report.diagnostics) actual.push_back(render(d));
  std::string all;
  for (const auto& line : actual) all += "\n  " + line;
  ASSERT_EQ(actual.size(), expected.size()) << "got:" << all;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& want = expected[i];
    // The position and severity end at the second ": " after the column.
    const auto head = want.substr(0, want.find(": ", want.find(": ") + 2) + 2);
    auto fragment = want.substr(head.size());
    const bool atEnd = fragment.ends_with('$');
    if (atEnd) fragment.pop_back();
    EXPECT_TRUE(
        actual[i].starts_with(head) &&
        (atEnd ? actual[i].ends_with(fragment) : actual[i].find(fragment) != std::string::npos))
        << "expected " << want << "\ngot:" << all;
  }
}

struct Case {
  const char* name;
  const char* file;
  std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Fixtures : public ::testing::TestWithParam<Case> {};

TEST_P(Fixtures, GiveExactlyTheExpectedDiagnostics) {
  const auto& c = GetParam();
  sim::resetHost();
  const auto report =
      checkText(std::string(c.file) + std::string(catalogue) + std::string(pointerCatalogue));
  expectDiagnostics(report, c.expected);
}

const Case cases[] = {
    // --- Lines the plugin runs as written: no diagnostic ---
    {"CleanFileIsSilent",
     "[Settings]\nmodactivatekey=F9 ; the F9 key\ndefaultenabled=TRUE\n\n[HASH_LOOP]\n"
     "CLEAR_PED_TASKS(ped)\n  INVALIDATE_IDLE_CAM ()\n[HASH_ONCE_Y10]\n"
     "TASK_VEHICLE_DRIVE_WANDER(Ped, VEHICLE, 10.5, 786603)\n"
     "REMOVE_WEAPON_FROM_PED(ped, GADGET_PARACHUTE)\nSET_ENTITY_VISIBLE(vehicle, false, 0)\n"
     "SET_RADIO_TO_STATION_NAME(RADIO_01_CLASS_ROCK)\nADVANCE_CLOCK_TIME_TO(-1, +2, 0)\n"
     "; CLEAR_PED_TASKS(ped) is switched off for now\n# so is this: CLEAR(ped)\n"
     "CLEAR_PED_TASKS(ped) ; a remark after the call\n",
     {}},

    // --- Call lines the plugin skips ---
    {"UnknownNameSuggestsLetterCaseFirst",
     "[HASH_LOOP]\nclear_ped_tasks(ped)\nCLEAR_PED_TASK(ped)\nceil(1)\n[MORE]\n CEIL(float v)=0x1\n"
     " CEL(float v)=0x2\n CEILS(float v)=0x3\n SEIL(float v)=0x4\n CELLS(float v)=0x5\n",
     {"2:1: error: unknown native \"clear_ped_tasks\": the plugin skips this line; names are "
      "case-sensitive; did you mean CLEAR_PED_TASKS?",
      "3:1: error: unknown native \"CLEAR_PED_TASK\": the plugin skips this line; did you mean "
      "CLEAR_PED_TASKS?",
      "4:1: error: names are case-sensitive; did you mean CEIL, CEILS or CEL?"}},
    {"UnknownNameFarFromEveryNameGetsNoGuess",
     "[HASH_LOOP]\nXYZZY_QUUX_FROBNICATE(1)\n",
     {"2:1: error: unknown native \"XYZZY_QUUX_FROBNICATE\": the plugin skips this line"}},
    {"HashInsteadOfName",
     "[HASH_LOOP]\n  0xE1EF3C1216AFF2CD(ped)\n",
     {"2:3: error: call lines name natives by name, not by hash: write CLEAR_PED_TASKS"}},
    {"NoNameBeforeParenthesis",
     "[HASH_LOOP]\n(ped)\n",
     {"2:1: error: no native name before \"(\""}},
    {"MissingParentheses",
     "[HASH_LOOP]\nCLEAR_PED_TASKS ped)\nCLEAR_PED_TASKS(ped\nCLEAR_PED_TASKS\nrun fast\n",
     {"2:1: error: missing \"(\"", "3:20: error: missing \")\"",
      "4:1: error: missing \"(\" and \")\": the plugin skips this line; write "
      "CLEAR_PED_TASKS(Ped ped) with its arguments",
      "5:1: error: missing \"(\""}},
    {"WrongArgumentCountShowsTheDeclaration",
     "[HASH_ONCE_B2]\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100)\nINVALIDATE_IDLE_CAM( )\n"
     "ADVANCE_CLOCK_TIME_TO(12,,)\nCLEAR_PED_TASKS()\n",
     {"2:1: error: TASK_VEHICLE_DRIVE_WANDER takes 4 arguments (Ped ped, Vehicle vehicle, float "
      "speed, int drivingStyle) but this line gives 3: the plugin skips this call",
      "3:1: error: INVALIDATE_IDLE_CAM takes no arguments but this line gives 1: the plugin "
      "skips this call; write INVALIDATE_IDLE_CAM() with nothing between the parentheses",
      "4:1: error: takes 3 arguments (int hour, int minute, int second) but this line gives 2: "
      "the plugin skips this call (an empty piece between commas counts as an argument)",
      "5:1: error: CLEAR_PED_TASKS takes 1 argument (Ped ped) but this line gives 0"}},

    // --- Arguments that fail at call time: the exact conversion error ---
    {"ConversionErrorsInTheLoopList",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(ped, 0, 0)\nADVANCE_CLOCK_TIME_TO(12, 2147483648, 0)\n"
     "TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, abc, 0)\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, "
     "1e39, 0)\nSET_ENTITY_VISIBLE(peds, true, 0)\nREMOVE_WEAPON_FROM_PED(ped, 0x100000000)\n"
     "SET_ENTITY_VISIBLE(ped, yes, 0)\nADVANCE_CLOCK_TIME_TO(12,,0)\n",
     {"2:23: error: argument 1 \"ped\" of ADVANCE_CLOCK_TIME_TO cannot be converted for \"int "
      "hour\" (\"invalid stoi argument\"): the call is never made, and the calls after it in "
      "[HASH_LOOP] are dropped every frame; ped, player and vehicle are keywords only for "
      "Entity, Ped, Player and Vehicle parameters",
      "3:27: error: (\"stoi argument out of range\")",
      "4:41: error: for \"float speed\" (\"invalid stof argument\")",
      "5:41: error: (\"stof argument out of range\")",
      "6:20: error: argument 1 \"peds\" of SET_ENTITY_VISIBLE cannot be converted for \"Entity "
      "entity\" (\"invalid stoul argument\")",
      "7:29: error: (\"stoul argument out of range\")",
      "8:25: error: argument 2 \"yes\" of SET_ENTITY_VISIBLE cannot be converted for \"BOOL "
      "toggle\" (\"invalid stoi argument\")",
      "9:26: error: argument 2 \"\" of ADVANCE_CLOCK_TIME_TO cannot be converted"}},
    {"ConversionErrorInAOnceListStopsAtTheFirstBadArgument",
     "[HASH_ONCE_X3]\nADVANCE_CLOCK_TIME_TO(noon, later, 0)\n",
     {"2:23: error: argument 1 \"noon\" of ADVANCE_CLOCK_TIME_TO cannot be converted for \"int "
      "hour\" (\"invalid stoi argument\"): the call is never made, and the calls after it in "
      "[HASH_ONCE_X3] are dropped each time the list runs"}},
    // A call line whose name begins like a remark gets no diagnostic, yet the plugin reads it
    // and runs it: each line after it is still judged by its own prepared call.
    {"RemarkShapedCallsKeepTheCallsAfterThemInStep",
     "[HASH_LOOP]\n#X(1)\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\nADVANCE_CLOCK_TIME_TO(noon, 0, 0)\n"
     "[CAT]\n #X(int a)=0x5\n",
     {"4:23: error: argument 1 \"noon\" of ADVANCE_CLOCK_TIME_TO cannot be converted"}},

    // --- Arguments the plugin ignores or reads differently ---
    {"TextForPedPlayerVehicleIsIgnored",
     "[HASH_LOOP]\nCLEAR_PED_TASKS(123)\nSET_PLAYER_WANTED_LEVEL(ped, 2, false)\n"
     "TASK_VEHICLE_DRIVE_WANDER(PED, car, 10, 0)\n",
     {"2:17: warning: argument 1 \"123\" of CLEAR_PED_TASKS is ignored: \"Ped ped\" always "
      "receives your character; write ped",
      "3:25: warning: \"ped\" of SET_PLAYER_WANTED_LEVEL is ignored: \"Player player\" always "
      "receives your player; write player",
      "4:32: warning: \"car\" of TASK_VEHICLE_DRIVE_WANDER is ignored: \"Vehicle vehicle\" "
      "always receives your character's vehicle; write vehicle"}},
    {"PointerParameterGivenANumber",
     "[HASH_LOOP]\nGET_GROUND_Z_FOR_3D_COORD(0, 0, 0, 0, false, false)\n"
     "GET_GROUND_Z_FOR_3D_COORD(0, 0, 0, ped, false, false)\nSET_TEXT_FOR(hello, 1)\n",
     {"2:36: warning: argument 4 \"0\" of GET_GROUND_Z_FOR_3D_COORD: \"float* groundZ\" is a "
      "pointer, so the native expects the address of a variable, but the plugin passes the "
      "plain number 0",
      "3:36: error: (\"invalid stoi argument\"): the call is never made, and the calls after it "
      "in [HASH_LOOP] are dropped every frame; ped, player and vehicle are keywords only for "
      "Entity, Ped, Player and Vehicle parameters; it is a pointer parameter; write & to give it "
      "the address of a zeroed place$",
      "4:14: error: a parameter declared char* is read as a number (only const char* takes "
      "text); write & to give it the address of a zeroed place$"}},
    {"PointerParameterGivenANumberOrWordGetsTheOutFormThatFits",
     "[HASH_LOOP]\nDELETE_VEHICLE(vehicle)\nDELETE_VEHICLE(PLAYER)\nDELETE_VEHICLE(512)\n"
     "GET_POS(0, 1)\nGET_CURRENT_PED_WEAPON(ped, 0, true)\n",
     {"2:16: error: argument 1 \"vehicle\" of DELETE_VEHICLE cannot be converted for \"Vehicle* "
      "vehicle\" (\"invalid stoi argument\"): the call is never made, and the calls after it in "
      "[HASH_LOOP] are dropped every frame; it is a pointer parameter; write &vehicle to give it "
      "the address of a place holding your character's vehicle$",
      "3:16: error: dropped every frame; it is a pointer parameter; write &PLAYER to give it the "
      "address of a place holding your player$",
      "4:16: warning: argument 1 \"512\" of DELETE_VEHICLE: \"Vehicle* vehicle\" is a pointer, "
      "so the native expects the address of a variable, but the plugin passes the plain number "
      "512; the native reads or writes memory there, which usually crashes the game; write &512 "
      "to give it the address of a place holding 512$",
      "5:9: warning: \"Vector3* position\" is a pointer, so the native expects the address of a "
      "variable, but the plugin passes the plain number 0; the native reads or writes memory "
      "there, which usually crashes the game; write & to give it the address of a zeroed place$",
      "5:12: warning: \"BOOL* found\" is a pointer, so the native expects the address of a "
      "variable, but the plugin passes the plain number 1; the native reads or writes memory "
      "there, which usually crashes the game; write & to give it the address of a zeroed place$",
      "6:29: warning: \"Hash* weaponHash\" is a pointer, so the native expects the address of a "
      "variable, but the plugin passes the plain number 0; the native reads or writes memory "
      "there, which usually crashes the game; write & to give it the address of a zeroed place$"}},

    // --- Out-arguments: "&" forms, read as the plugin reads them ---
    {"OutFormsThatFitTheirPointerAreSilent",
     "[HASH_LOOP]\nDELETE_VEHICLE(&vehicle)\nDELETE_VEHICLE( & 12 )\n"
     "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\n"
     "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &1.5, false, false)\n"
     "GET_CURRENT_PED_WEAPON(ped, &WEAPON_PISTOL, true)\nGET_POS(&, &true)\nSET_TEXT_FOR(&, 1)\n",
     {}},
    {"OutFormsThatDoNotFitAreConversionErrors",
     "[HASH_ONCE_A1]\nDELETE_VEHICLE(&car)\nGET_POS(&1, &maybe)\n"
     "GET_GROUND_Z_FOR_3D_COORD(0, 0, 0, &1e39, false, false)\n"
     "GET_CURRENT_PED_WEAPON(ped, &0x100000000, true)\nSET_TEXT_FOR(&buffer, 1)\n"
     "GET_POS(&, &maybe)\n",
     {"2:16: error: argument 1 \"&car\" of DELETE_VEHICLE cannot be converted for \"Vehicle* "
      "vehicle\" (\"invalid number after &\"): the call is never made, and the calls after it "
      "in [HASH_ONCE_A1] are dropped each time the list runs$",
      // Only the first argument that fails is reported: the plugin converts no further.
      "3:9: error: argument 1 \"&1\" of GET_POS cannot be converted for \"Vector3* position\" "
      "(\"this pointer takes & alone, with no value after it\"): the call is never made, and "
      "the calls after it in [HASH_ONCE_A1] are dropped each time the list runs; write & to "
      "give it the address of a zeroed place$",
      "4:36: error: (\"decimal number after & out of range\"): the call is never made",
      "5:29: error: (\"number after & out of range\"): the call is never made",
      "6:14: error: (\"this pointer takes & alone, with no value after it\")",
      "7:12: error: argument 2 \"&maybe\" of GET_POS cannot be converted for \"BOOL* found\" "
      "(\"invalid whole number after &\")"}},
    {"OutFormForAParameterThatIsNotAPointerSaysHowItIsRead",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(&12, 0, 0)\nSET_ENTITY_VISIBLE(&ped, true, 0)\n"
     "SET_ENTITY_VISIBLE(ped, &true, 0)\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, &10.5, 0)\n"
     "REMOVE_WEAPON_FROM_PED(ped, &WEAPON_PISTOL)\nSET_RADIO_TO_STATION_NAME(&RADIO_01)\n"
     "CLEAR_PED_TASKS(&ped)\n",
     {"2:23: error: argument 1 \"&12\" of ADVANCE_CLOCK_TIME_TO cannot be converted for \"int "
      "hour\" (\"invalid stoi argument\"): the call is never made, and the calls after it in "
      "[HASH_LOOP] are dropped every frame; \"int hour\" is not a pointer, and only pointer "
      "parameters take & forms$",
      "3:20: error: (\"invalid stoul argument\"): the call is never made, and the calls after it "
      "in [HASH_LOOP] are dropped every frame; \"Entity entity\" is not a pointer",
      "4:25: error: for \"BOOL toggle\" (\"invalid stoi argument\")",
      "5:41: error: for \"float speed\" (\"invalid stof argument\")",
      "6:29: warning: argument 2 \"&WEAPON_PISTOL\" of REMOVE_WEAPON_FROM_PED is hashed as a "
      "name, giving 0x748B033D; \"Hash weaponHash\" is not a pointer, and only pointer "
      "parameters take & forms$",
      "7:27: warning: argument 1 \"&RADIO_01\" of SET_RADIO_TO_STATION_NAME is passed as the "
      "text \"&RADIO_01\"; \"const char* stationName\" is not a pointer, and only pointer "
      "parameters take & forms$",
      "8:17: warning: argument 1 \"&ped\" of CLEAR_PED_TASKS is ignored: \"Ped ped\" always "
      "receives your character; write ped; \"Ped ped\" is not a pointer, and only pointer "
      "parameters take & forms$"}},
    {"NumbersReadOnlyInPart",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(12.5, 0x1E, 0xFFFFFFFF)\n"
     "REMOVE_WEAPON_FROM_PED(ped, 123)\nREMOVE_WEAPON_FROM_PED(ped, \"GADGET_PARACHUTE\")\n"
     "REMOVE_WEAPON_FROM_PED(ped,)\nREMOVE_WEAPON_FROM_PED(ped, )\n"
     "SET_RADIO_TO_STATION_NAME(\"RADIO_01_CLASS_ROCK\")\n",
     {"2:23: warning: argument 1 \"12.5\" of ADVANCE_CLOCK_TIME_TO is read as 12",
      "2:29: warning: \"0x1E\" of ADVANCE_CLOCK_TIME_TO is read as 0: whole numbers are read in "
      "decimal up to the first other character, and the rest is ignored; write 30 for 0x1E",
      "2:35: warning: argument 3 \"0xFFFFFFFF\" of ADVANCE_CLOCK_TIME_TO is read as 0: whole "
      "numbers are read in decimal up to the first other character, and the rest is ignored$",
      "3:29: warning: argument 2 \"123\" of REMOVE_WEAPON_FROM_PED is hashed as a name, giving "
      "0x",
      "4:29: warning: the quote marks are hashed with the name",
      "5:1: error: REMOVE_WEAPON_FROM_PED takes 2 arguments (Ped ped, Hash weaponHash) but this "
      "line gives 1",
      "6:29: warning: argument 2 \"\" of REMOVE_WEAPON_FROM_PED: an empty hash argument gives "
      "the hash 0",
      "7:27: warning: argument 1 '\"RADIO_01_CLASS_ROCK\"' of SET_RADIO_TO_STATION_NAME: the "
      "quote marks are passed as part of the text"}},
    {"TextAfterTheFirstClosingParenthesis",
     "[HASH_LOOP]\nCLEAR_PED_TASKS(ped) and more\nADVANCE_CLOCK_TIME_TO((1, 2), 3)\n",
     {"2:22: note: the plugin ignores the text after the first \")\"",
      "3:1: error: takes 3 arguments (int hour, int minute, int second) but this line gives 2",
      "3:29: note: parentheses are not matched"}},

    // --- Sections that select no list ---
    {"OnceHeadersThatSelectNothing",
     "[HASH_ONCE_b1]\nCLEAR_PED_TASKS(ped)\n; a remark\n CEIL(float v)=0x1\n[HASH_ONCE_B11]\n"
     "[HASH_ONCE_B0]\nCLEAR_PED_TASKS(ped)\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_Q1]\n"
     "[HASH_ONCE_B]\n[HASH_ONCE_]\n",
     {"1:1: error: the button letter \"b\" must be upper case: write [HASH_ONCE_B1]; the 1 call "
      "line under it is never run",
      "5:1: warning: level 11 of \"[HASH_ONCE_B11]\" is outside 1 to 10",
      "6:1: error: level 0 of \"[HASH_ONCE_B0]\" is outside 1 to 10, so this section feeds no "
      "list; the 2 call lines under it are never run",
      "9:1: warning: \"Q\" is no button: the buttons are B, Y, X and A",
      "10:1: warning: \"[HASH_ONCE_B]\" has no usable level after its button letter",
      "11:1: warning: \"[HASH_ONCE_]\" has no button letter"}},
    {"LoopHeadersThatSelectNothing",
     "[hash_loop]\nCLEAR_PED_TASKS(ped)\n[HASH_LOOP] main\n[ HASH_LOOP ]\n[Hash_Once_B1]\n",
     {"1:1: error: \"[hash_loop]\" does not select the loop list: the header must be exactly "
      "[HASH_LOOP], in upper case, with nothing else on the line; the 1 call line under it is "
      "never run",
      "3:1: warning: \"[HASH_LOOP] main\" does not select the loop list",
      "4:1: warning: \"[ HASH_LOOP ]\" does not select the loop list",
      "5:1: warning: \"[Hash_Once_B1]\" does not select a once list"}},
    {"HeadersReadOtherwiseThanWritten",
     "[HASH_ONCE_B01]\n  [HASH_ONCE_A1 0]\n[HASH_LOOP]\n[HASH_ONCE_B1]\n",
     {"1:1: note: the plugin reads this header as [HASH_ONCE_B1]",
      "2:3: note: the plugin reads this header as [HASH_ONCE_A1]",
      "4:1: note: [HASH_ONCE_B1] appears again (first at line 1): its calls are added after "
      "those of the earlier section"}},

    // --- Call lines where the plugin does not look for calls ---
    {"CallLinesOutsideCallSections",
     "CLEAR_PED_TASKS(ped)\n[Settings]\nCLEAR_PED_TASKS(ped)\n[MY_CALLS]\nCLEAR_PED_TASKS(ped)\n"
     "CLEAR_PED_TASK(ped)\njust a remark\n",
     {"1:1: error: this call of CLEAR_PED_TASKS stands before the first section header, which "
      "is not a call section",
      "3:1: error: stands in \"[Settings]\", which is not a call section",
      "5:1: error: stands in \"[MY_CALLS]\", which is not a call section: the plugin runs call "
      "lines only under [HASH_LOOP] and [HASH_ONCE_B1] to [HASH_ONCE_A10]",
      "6:1: warning: the plugin skips this line: it has no \"=\", so it is no catalogue entry, "
      "and it stands in \"[MY_CALLS]\""}},
    {"CatalogueEntryInACallSectionIsAlsoACall",
     "[HASH_LOOP]\n CEIL(float value)=0x11E019C8F43ACC8A\n",
     {"2:2: note: this catalogue entry stands in [HASH_LOOP], so the plugin also reads it as a "
      "call of CEIL with the arguments (float value)",
      "2:7: error: argument 1 \"float value\" of CEIL cannot be converted for \"float value\" "
      "(\"invalid stof argument\")"}},

    // --- Settings ---
    {"LowerCaseSettingsHeader",
     "[settings]\nmodactivatekey=F9\n",
     {"1:1: warning: \"[settings]\" is not the settings header: letter case matters, write "
      "[Settings]; the plugin ignores the settings under this one",
      "2:1: warning: modactivatekey is not in a [Settings] section (it stands in "
      "\"[settings]\"): the plugin ignores it"}},
    {"IndentedSettingsHeader",
     "  [Settings]\ndefaultenabled=true\n",
     {"1:3: warning: this [Settings] header is indented",
      "2:1: warning: defaultenabled is not in a [Settings] section (it stands in "
      "\"[Settings]\")"}},
    {"IndentedHeaderInsideSettings",
     "[Settings]\n  [MINE]\nmodactivatekey=F8\n",
     {"2:3: note: this header is indented, so the plugin's settings pass does not see it"}},
    {"SettingUnderTheLoopHeader",
     "[HASH_LOOP]\nmodactivatekey=F9\n",
     {"2:1: warning: modactivatekey is not in a [Settings] section (it stands in "
      "\"[HASH_LOOP]\")"}},
    {"HeaderContainingSettings",
     "[HASH_LOOP] [Settings]\nmodactivatekey=F9\n",
     {"1:1: note: the plugin takes this line as a [Settings] header because it contains "
      "\"[Settings]\"",
      "1:1: warning: \"[HASH_LOOP] [Settings]\" does not select the loop list"}},
    {"UnusableKeyNames",
     "[Settings]\nmodactivatekey=f9\nmodactivatekey=F13\nmodactivatekey=Space\n"
     "modactivatekey=;F9\nmodactivatekey=F 7\n",
     {"2:16: warning: \"f9\" is not a key name the plugin knows, so the on/off key is F5; "
      "function keys are written with a capital F: F9",
      "2:1: warning: modactivatekey is set again at line 3; the last one wins, so this line has "
      "no effect",
      "3:16: warning: \"F13\" is not a key name the plugin knows, so the on/off key is F5; the "
      "function keys are F1 to F12",
      "3:1: warning: set again at line 4",
      "4:16: warning: \"Space\" is not a key name the plugin knows, so the on/off key is F5; use "
      "F1 to F12 (with a capital F), one letter or one digit",
      "4:1: warning: set again at line 5",
      "5:16: warning: the \";\" starts a remark, so the key name is empty and the on/off key is "
      "F5",
      "5:1: warning: set again at line 6"}},
    {"LetterKeyNamesTheAssumedLayout",
     "[Settings]\nmodactivatekey = k\n",
     {"2:18: note: a letter key is looked up in the keyboard layout of the machine the game runs "
      "on; with a US layout, \"k\" is the K key (0x4B), which this check assumes"}},
    {"DefaultEnabledValues",
     "[Settings]\ndefaultenabled=1\ndefaultenabled=yes\ndefaultenabled=no\ndefaultenabled=treu\n"
     "defaultenabled=\ndefaultenabled= True \n",
     {"2:16: warning: \"1\" means off: only \"true\" (in any letter case) starts the plugin "
      "switched on; write true",
      "2:1: warning: defaultenabled is set again at line 3", "3:16: warning: \"yes\" means off",
      "3:1: warning: set again at line 4",
      "4:16: note: \"no\" means off, as every value but \"true\" does",
      "4:1: warning: set again at line 5",
      "5:16: warning: \"treu\" means off: only \"true\" (in any letter case) starts the plugin "
      "switched on; write true or false",
      "5:1: warning: set again at line 6", "6:1: warning: an empty value means off",
      "6:1: warning: set again at line 7"}},
    {"UnknownSettings",
     "[Settings]\nModActivateKey=F6\ndefault_enabled=true\ncolour=red\n=F5\nmodactivatekey F9\n"
     "; remark line\n CEIL(float value)=0x11E019C8F43ACC8A\nReload_On_Save=true\n",
     {"2:1: warning: unknown setting \"ModActivateKey\": the plugin knows only modactivatekey, "
      "defaultenabled, writelog, shownotices and reloadonsave and skips this line; keys are "
      "lower case, in one word: did you mean modactivatekey?",
      "3:1: warning: did you mean defaultenabled?",
      "4:1: warning: unknown setting \"colour\": the plugin knows only modactivatekey, "
      "defaultenabled, writelog, shownotices and reloadonsave and skips this line",
      "5:1: warning: this line has no key before \"=\"",
      "6:1: warning: this line of [Settings] has no \"=\": the plugin skips it",
      "9:1: warning: did you mean reloadonsave?"}},

    // --- The file's bytes ---
    {"ByteOrderMarkHidesTheFirstHeader",
     "\xEF\xBB\xBF[Settings]\nmodactivatekey=F9\n",
     {"1:1: warning: the file begins with a UTF-8 byte-order mark, which the plugin does not "
      "skip: it reads those three bytes as the start of line 1, so \"[Settings]\" there is no "
      "header to it",
      "2:1: warning: modactivatekey is not in a [Settings] section (it stands before the first "
      "section header)"}},
    {"LoneCarriageReturnJoinsLines",
     "[HASH_LOOP]\rCLEAR_PED_TASKS(ped)\n",
     {"1:12: warning: a carriage return without a line feed after it",
      "1:1: warning: does not select the loop list"}},

    // --- The catalogue ---
    {"UnreadableHashes",
     "[MINE]\n FOO(int a)=zz\n BAR(int a)=0x11112222333344445\n[HASH_LOOP]\nFOO(1)\n",
     {"2:13: warning: the hash \"zz\" of FOO does not begin with a hexadecimal number: the "
      "plugin skips this catalogue entry",
      "3:13: warning: the hash \"0x11112222333344445\" of BAR is longer than 64 bits",
      "5:1: error: unknown native \"FOO\"",
      "2:2: note: FOO is declared here, but its hash "
      "cannot be read"}},
    {"TabInsideADeclaration",
     "[MINE]\n BAR(float\tvalue, int\tcount)=0x1234\n",
     {"2:6: warning: a tab separates the type from the name in \"float\\tvalue\": the plugin "
      "ends the type word at a space only, so it reads this parameter as an int"}},
    {"EntryWithoutParameterList",
     "[MINE]\n CEIL=0x11E019C8F43ACC8A\nname=value\n",
     {"2:2: warning: this looks like a catalogue entry but has no parameter list"}},
};
INSTANTIATE_TEST_SUITE_P(Checker, Fixtures, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

// The fixture catalogue wins over the redefinitions above it only where it comes later; these
// two run on text where the order matters, so they are checked as a whole.
TEST(Checker, RedefinitionSaysWhichEntryWins) {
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
      {"3:2: warning: CLEAR_PED_TASKS is defined again (before at line 2); the last entry wins, "
       "so calls to CLEAR_PED_TASKS use this line's hash 0x1",
       "2:2: note: the earlier entry for CLEAR_PED_TASKS is here",
       "4:2: warning: the last entry wins, so calls to CLEAR_PED_TASKS use this line's "
       "parameters (Ped ped, int x)",
       "3:2: note: the earlier entry for CLEAR_PED_TASKS is here",
       "5:2: note: CLEAR_PED_TASKS is listed again with the same hash and parameter kinds",
       "6:17: warning: the hash 0x1 is also defined for CLEAR_PED_TASKS at line 5; the plugin "
       "keeps one parameter list per hash, the last, so calls to CLEAR_PED_TASKS now take "
       "(float f) from this line",
       "5:2: note: the earlier entry for hash 0x1 is here",
       // The call goes to hash 0x1, whose parameter list is now the last one's (float f).
       "9:17: error: argument 1 \"ped\" of CLEAR_PED_TASKS cannot be converted for \"float f\" "
       "(\"invalid stof argument\")"});
}

TEST(Checker, Utf16FileGivesOneClearError) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string(defaultConfigurationText.substr(0, 4000))) {
    utf16 += c;
    utf16 += '\0';
  }
  sim::resetHost();
  expectDiagnostics(checkText(utf16), {"1:1: error: the file is saved as UTF-16"});
}

TEST(Checker, OutArgumentsBeyondThePluginsCellsStopTheCall) {
  // One call may fill maxOutCells cells; the plugin stops the call at the "&" argument after them.
  for (const std::size_t count : {maxOutCells, maxOutCells + 1}) {
    std::string params;
    std::string args;
    for (std::size_t i = 0; i < count; ++i) {
      params += (i == 0 ? "int* p" : ", int* p") + std::to_string(i);
      args += i == 0 ? "&" : ", &";
    }
    const auto report =
        checkText("[HASH_LOOP]\nMANY(" + args + ")\n[CATALOGUE]\n MANY(" + params + ")=0x3333\n");
    if (count == maxOutCells) {
      expectDiagnostics(report, {});
    } else {
      const auto column = std::to_string(6 + 3 * maxOutCells);
      expectDiagnostics(report, {"2:" + column + ": error: argument " + std::to_string(count) +
                                 " \"&\" of MANY cannot be converted (\"more & arguments in one "
                                 "call than the plugin has cells\"): the call is never made"});
    }
  }
}

// GET_PED_NEARBY_VEHICLES and GET_PED_NEARBY_PEDS fill as many places as the number in their
// first one: "&N" asks for 8 + 8 x N bytes, and a place holds 1,024 (N up to 127). The natives
// are known by their hashes: the same declaration under another hash is any other pointer.
TEST(Checker, CountOfPlacesBeyondWhatAPlaceHoldsIsWarnedAbout) {
  sim::resetHost();
  const auto report = checkText(
      "[HASH_LOOP]\n"
      "GET_PED_NEARBY_VEHICLES(ped, &127)\n"
      "GET_PED_NEARBY_VEHICLES(ped, &128)\n"
      "GET_PED_NEARBY_PEDS(ped, &1100, 0)\n"
      "GET_PED_NEARBY_VEHICLES(ped, &-1)\n"
      "GET_PED_NEARBY_VEHICLES(ped, &ped)\n"
      "GET_PED_NEARBY_VEHICLES(ped, &)\n"
      "LOOKALIKE(ped, &1100)\n"
      "GET_PED_NEARBY_VEHICLES(ped, &many)\n"
      "[CATALOGUE]\n"
      " GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)=0xCFF869CBFA210D82\n"
      " GET_PED_NEARBY_PEDS(Ped ped, Any* sizeAndPeds, int ignore)=0x23F8F5FC7E8C4A6B\n"
      " LOOKALIKE(Ped ped, Any* sizeAndVehs)=0x4444\n");
  expectDiagnostics(
      report,
      {"3:30: warning: argument 2 \"&128\" of GET_PED_NEARBY_VEHICLES: \"Any* sizeAndVehs\" "
       "holds the number of places the native fills after it, and 128 places need 1032 bytes, "
       "more than the 1024 of the place the plugin gives; the plugin makes the call as written, "
       "and the native writes past its place, which can end the game; write &127 or less$",
       "4:26: warning: argument 2 \"&1100\" of GET_PED_NEARBY_PEDS: \"Any* sizeAndPeds\" holds "
       "the number of places the native fills after it, and 1100 places need 8808 bytes",
       "5:30: warning: argument 2 \"&-1\" of GET_PED_NEARBY_VEHICLES: \"Any* sizeAndVehs\" holds "
       "the number of places the native fills after it, and 4294967295 places need 34359738368 "
       "bytes",
       "9:30: error: argument 2 \"&many\" of GET_PED_NEARBY_VEHICLES cannot be converted"});
}

TEST(Checker, HashReusedAfterItsNameMovedOnIsHarmless) {
  sim::resetHost();
  expectDiagnostics(
      checkText("[A]\n X(int a)=0x5\n X(int a)=0x6\n Y(float f)=0x5\n"),
      {"3:2: warning: X is defined again (before at line 2); the last entry wins, so calls to X "
       "use this line's hash 0x6$",
       "2:2: note: the earlier entry for X is here$"});
}

TEST(Checker, CallLineInACatalogueSectionIsReported) {
  sim::resetHost();
  const auto report = checkText(std::string(catalogue) + "INVALIDATE_IDLE_CAM()\n");
  expectDiagnostics(report, {"14:1: error: this call of INVALIDATE_IDLE_CAM stands in "
                             "\"[FIXTURE_CATALOGUE]\", which is not a call section"});
}

TEST(Checker, FileWithoutCatalogue) {
  sim::resetHost();
  const auto report = checkText("[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n");
  expectDiagnostics(report, {"0:0: warning: the file has no catalogue entries",
                             "2:1: error: unknown native \"CLEAR_PED_TASKS\": the plugin skips "
                             "this line (the file has no catalogue entries)"});
  expectDiagnostics(checkText(""), {"0:0: warning: the file has no catalogue entries"});
}

// A layout with no key for the letter (the simulated host's, made so) gives the code 0xFF, which
// no key reports: the plugin could never be switched on, and the checker says so.
TEST(Checker, LetterWithoutAKeyInTheLayoutIsAWarning) {
  sim::resetHost();
  sim::controls().usLayout = false;
  const auto report = checkText("[Settings]\nmodactivatekey = k\n" + std::string(catalogue));
  expectDiagnostics(report, {"2:18: warning: \"k\" has no key in a US layout, so the on/off key "
                             "is 0xFF, which no key reports: the plugin can never be switched on; "
                             "use F1 to F12 or a digit"});
  EXPECT_EQ(report.summary.keyCode, 0xFFu);
  EXPECT_EQ(exitStatus(report), 1);
  // The look-up went through the host's layout, not a table of the checker's own.
  EXPECT_TRUE(std::any_of(sim::trace().begin(), sim::trace().end(), [](const sim::HostOp& op) {
    return op.kind == sim::OpKind::keyScan && op.value == 'k' && op.result == 0xFFFF;
  }));
}

// The summary comes from the plugin's own tables and lists, loaded as the loader loads them.
TEST(Checker, SummaryIsWhatThePluginLoads) {
  sim::resetHost();
  const auto report = checkText(
      "[Settings]\nmodactivatekey=k\ndefaultenabled=true\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"
      "INVALIDATE_IDLE_CAM( )\n[HASH_ONCE_A10]\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_A11]\n"
      "CLEAR_PED_TASKS(ped)\n" +
      std::string(catalogue));
  const auto& s = report.summary;
  // The counts are the load's record: the skipped call is set aside, not counted as a call.
  EXPECT_EQ(s.calls[listIndex(loopListId)], 1u);
  EXPECT_EQ(s.setAside[listIndex(loopListId)], 1u);
  EXPECT_EQ(s.calls[listIndex(onceListId(Button::A, 10))], 1u);
  EXPECT_EQ(s.setAsideTotal(), 1u);
  EXPECT_EQ(s.keyCode, 0x4Bu);
  EXPECT_TRUE(s.keyFromLayout);
  EXPECT_TRUE(s.startsEnabled);
  EXPECT_EQ(s.natives, 11u);
  EXPECT_EQ(s.errors, 2u);
  EXPECT_EQ(s.notes, 1u);
  EXPECT_EQ(exitStatus(report), 2);
  const auto text = formatText("Corvantide.ini", report);
  EXPECT_NE(text.find("Corvantide.ini: 2 errors, 0 warnings, 1 note (23 lines; 11 natives; "
                      "calls that will run: loop 1, A10 1; set aside: loop 1; on/off key K (0x4B "
                      "on a US layout); starts on)\n"),
            std::string::npos)
      << text;
}

TEST(Checker, DefaultFileIsCleanAndLoadsAsThePluginLoadsIt) {
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    std::string text(defaultConfigurationText);
    if (crlf) {
      std::string converted;
      for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
      }
      text = converted;
    }
    sim::resetHost();
    const auto report = checkText(text);
    expectDiagnostics(report, {});
    const auto& s = report.summary;
    EXPECT_EQ(s.lines, 6860u);
    EXPECT_EQ(s.natives, 6673u);
    EXPECT_EQ(s.calls[listIndex(loopListId)], 3u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 1))], 1u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 2))], 2u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 3))], 1u);
    EXPECT_EQ(s.keyCode, 0x74u);
    EXPECT_FALSE(s.startsEnabled);
    EXPECT_EQ(exitStatus(report), 0);
  }
}

TEST(Checker, JsonEscapesEveryMessage) {
  Report report;
  report.diagnostics.push_back(
      {Severity::warning, 3, 7, std::string("q\" b\\ t\t n\n c\x1b e\xC3\xA9 bad\xFF\xC3 end")});
  report.summary.warnings = 1;
  const auto json = formatJson("dir\\Corvantide.ini", report);
  const auto first = json.substr(0, json.find('\n'));
  EXPECT_EQ(first,
            "{\"kind\":\"diagnostic\",\"file\":\"dir\\\\Corvantide.ini\",\"line\":3,\"column\":7,"
            "\"severity\":\"warning\",\"message\":\"q\\\" b\\\\ t\\u0009 n\\u000A c\\u001B "
            "e\xC3\xA9 bad\\u00FF\\u00C3 end\"}");
  EXPECT_NE(json.find("{\"kind\":\"summary\",\"file\":\"dir\\\\Corvantide.ini\",\"errors\":0,"
                      "\"warnings\":1,"),
            std::string::npos)
      << json;
}

TEST(Checker, MessagesQuoteControlCharacters) {
  sim::resetHost();
  const auto report = checkText("[HASH_LOOP]\nBAD\x1b[31mNAME(1)\n" + std::string(catalogue));
  ASSERT_FALSE(report.diagnostics.empty());
  EXPECT_NE(report.diagnostics[0].message.find("\"BAD\\x1B[31mNAME\""), std::string::npos)
      << report.diagnostics[0].message;
}

// A plain full-table edit distance with swaps of neighbours, to check the banded one against.
std::size_t referenceDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

TEST(EditDistanceWithin, AgreesWithTheFullTableWithinTheLimit) {
  EXPECT_EQ(editDistanceWithin("ceil", "ciel", 2), 1u);  // a swap of neighbours
  EXPECT_EQ(editDistanceWithin("", "abc", 5), 3u);
  EXPECT_EQ(editDistanceWithin("abcdef", "ab", 3), 4u);  // beyond the limit: limit + 1
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string a, b;
    for (auto length = next() % 12; length > 0; --length) a += static_cast<char>('a' + next() % 3);
    for (auto length = next() % 12; length > 0; --length) b += static_cast<char>('a' + next() % 3);
    const std::size_t limit = next() % 6;
    const auto expected = std::min(referenceDistance(a, b), limit + 1);
    ASSERT_EQ(editDistanceWithin(a, b, limit), expected) << a << " / " << b << " within " << limit;
  }
}

TEST(Checker, SuggestionsStopAfterTheirBudgetButErrorsGoOn) {
  sim::resetHost();
  // 301 different names, each two letters away from CLEAR_PED_TASKS, and one misspelling that
  // comes back on every other line.
  std::vector<std::string> unknown;
  for (int i = 0; i < 301; ++i)
    unknown.push_back("CLEAR_PED_TASKS" + std::string(1, static_cast<char>('A' + i / 26)) +
                      std::string(1, static_cast<char>('A' + i % 26)));
  std::string text = "[HASH_LOOP]\n";
  for (const auto& name : unknown) text += name + "(ped)\nCLEAR_PED_TASKZ(ped)\n";
  // Every diagnostic shown: the repeats of one kind are not counted away here.
  const auto report = checkText(text + std::string(catalogue), SIZE_MAX);
  ASSERT_EQ(report.summary.errors, 602u);
  ASSERT_EQ(report.diagnostics.size(), 603u);
  EXPECT_EQ(render(report.diagnostics.back()),
            "0:0: note: the closest catalogue names are suggested for the first 300 different "
            "unknown names only; later ones are reported without suggestions");
  const auto messageAt = [&](std::size_t line) {
    for (const auto& d : report.diagnostics)
      if (d.line == line) return d.message;
    return std::string();
  };
  // The 300th different name (line 598) still has its suggestion, the 301st (line 600) none.
  EXPECT_EQ(messageAt(598), "unknown native \"" + unknown[298] +
                                "\": the plugin skips this line; did you mean CLEAR_PED_TASKS?");
  EXPECT_EQ(messageAt(600), "unknown native \"" + unknown[299] + "\": the plugin skips this line");
  // The repeated misspelling was searched early and keeps its suggestion to the end.
  EXPECT_NE(messageAt(603).find("\"CLEAR_PED_TASKZ\": the plugin skips this line; did you mean "
                                "CLEAR_PED_TASKS?"),
            std::string::npos);
}

// --- The command ---

struct Run {
  int status = 0;
  std::string out;
  std::string err;
};

std::string readAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  while (const auto got = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, got);
  std::fclose(file);
  return text;
}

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
  const std::string clean = "[Settings]\nmodactivatekey=F9\n" + std::string(catalogue);
  test::writeFile("clean.ini", clean);
  test::writeFile("warn.ini", "[Settings]\ndefaultenabled=yes\n" + std::string(catalogue));
  test::writeFile("error.ini", "[HASH_LOOP]\nCLEAR(ped)\n" + std::string(catalogue));
  EXPECT_EQ(run({"clean.ini"}).status, 0);
  EXPECT_EQ(run({"warn.ini"}).status, 1);
  const auto failed = run({"error.ini"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(failed.out.starts_with("error.ini:2:1: error: unknown native \"CLEAR\""))
      << failed.out;
  // Without a file name, the plugin's own file in the working folder.
  test::writeFile("Corvantide.ini", clean);
  const auto plain = run({});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.out.starts_with("Corvantide.ini: 0 errors, 0 warnings, 0 notes")) << plain.out;
}

TEST(CheckCommand, NeverWritesTheFile) {
  test::ScratchDir dir;
  const std::string text = "[settings]\r\nmodactivatekey=f5\r\n[HASH_LOOP]\r\nX(1)\r\n";
  test::writeFile("Corvantide.ini", text);
  struct stat before {};
  ASSERT_EQ(::stat("Corvantide.ini", &before), 0);
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"--json"}).status, 2);
  struct stat after {};
  ASSERT_EQ(::stat("Corvantide.ini", &after), 0);
  EXPECT_EQ(test::readFile("Corvantide.ini"), text);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);  // no temporary or default file beside it
}

TEST(CheckCommand, MissingOrUnreadableFileIsAClearError) {
  test::ScratchDir dir;
  const auto missing = run({});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("Corvantide.ini: error: cannot read \"./Corvantide.ini\": there is "
                             "no such file; the plugin writes the default file there"),
            std::string::npos)
      << missing.out;
  EXPECT_FALSE(std::filesystem::exists("Corvantide.ini"));  // the checker does not write it

  std::filesystem::create_directory("folder.ini");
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
  std::filesystem::permissions("locked.ini", std::filesystem::perms::none);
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
  EXPECT_TRUE(unknown.out.empty());
  EXPECT_EQ(run({"a.ini", "b.ini"}).status, 2);
  // "--" ends the options: a file may be called --json.
  test::writeFile("--json", "[Settings]\nmodactivatekey=F9\n" + std::string(catalogue));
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
  const auto catalogueStart = defaultConfigurationText.find("\n[BUILTIN]\n");
  ASSERT_NE(catalogueStart, std::string_view::npos);
  const bool update = std::getenv("CORVANTIDE_UPDATE_GOLDEN") != nullptr;
  // The README's session, and a letter key that the Windows build answers through the keyboard
  // layout (the windows stage compares its reports with these).
  for (const std::string fixture : {"checker_session", "checker_letter_key"}) {
    SCOPED_TRACE(fixture);
    const auto sections = test::readFile(golden / (fixture + ".ini"));
    test::ScratchDir dir;
    test::writeFile("Corvantide.ini",
                    sections + std::string(defaultConfigurationText.substr(catalogueStart + 1)));
    for (const auto& [args, expected] :
         {std::pair{std::vector<std::string>{}, fixture + ".txt"},
          std::pair{std::vector<std::string>{"--json"}, fixture + ".json"}}) {
      const auto result = run(args);
      EXPECT_EQ(result.status, 2) << expected;
      EXPECT_TRUE(result.err.empty()) << result.err;
      if (update) test::writeFile(golden / expected, result.out);
      EXPECT_EQ(result.out, test::readFile(golden / expected)) << expected;
    }
  }
}

}  // namespace
}  // namespace corvantide::check
