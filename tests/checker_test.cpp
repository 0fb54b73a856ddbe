// corvantide-check on the lines of the call sections: what the plugin skips, what stops a list,
// what it reads otherwise than it looks; the summary; the suggestions of near names. The file as a
// whole, the settings, the catalogue and the command are in checker_file_test.cpp.
#include "tools/check/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "exec/out_arguments.h"
#include "findings/suggestions.h"
#include "tests/support/checker_fixtures.h"

namespace corvantide::check {
namespace {

using fixtures::Case;
using fixtures::catalogue;
using fixtures::expectDiagnostics;
using fixtures::render;

// Feeds the checker small configuration texts and compares what it reports with what a player
// should read. Most texts are rows of the cases table, passed by Fixtures to the shared
// checkFixture; texts built in a loop, or needing a catalogue of their own, go straight to
// checkText. The resulting Report is then examined in parts: diagnostics, repeats and summary, and
// the text and JSON forms made from them. The edit distance behind the suggestions is tested apart
// from the checker, against a slower reference.
class Fixtures : public ::testing::TestWithParam<Case> {};

// A row with no expected diagnostics is a real check too: such a text must give none at all, not
// even a note.
TEST_P(Fixtures, GiveExactlyTheExpectedDiagnostics) { fixtures::checkFixture(GetParam()); }

// Columns count from 1: "CLEAR_PED_TASKS(" has 16 characters, so its first argument stands at
// column 17. Diagnostics are listed in report order, which within a line is not by column: what is
// wrong with an argument (4:16) comes before the error that the call is never made (4:1). An
// unknown name gets at most the few nearest names: CEILZ is offered CEIL, CEILS and CEL, though
// SEIL and CELLS are no further away than CEL. A row may declare natives of its own under an extra
// header, as MORE and CAT do.
const Case cases[] = {
    // --- Lines the plugin runs as written: no diagnostic ---
    {"CleanFileIsSilent",
     "[Settings]\nmodactivatekey=F9 ; the F9 key\ndefaultenabled=TRUE\n\n[HASH_LOOP]\n"
     "CLEAR_PED_TASKS(ped)\n  INVALIDATE_IDLE_CAM ()\n[HASH_ONCE_Y10]\n"
     "TASK_VEHICLE_DRIVE_WANDER(Ped, VEHICLE, 10.5, 786603)\n"
     "REMOVE_WEAPON_FROM_PED(ped, GADGET_PARACHUTE)\nSET_ENTITY_VISIBLE(vehicle, false, 0)\n"
     "SET_RADIO_TO_STATION_NAME(RADIO_01_CLASS_ROCK)\nADVANCE_CLOCK_TIME_TO(-1, +2, 0)\n",
     {}},
    // Remarks are no syntax of call lines: the plugin skips a remark line because it names no
    // native, and ignores what follows a call's ")". Both are notes, so the player knows.
    // Remarks are what the plugin ignores, as the player means: only a second call is lost.
    {"RemarksInCallSectionsAreIgnoredQuietly",
     "[HASH_LOOP]\n; CLEAR_PED_TASKS(ped) is switched off for now\n# so is this: CLEAR(ped)\n"
     "// and this\nCLEAR_PED_TASKS(ped) ; a remark after the call\nCLEAR_PED_TASKS(ped);\n"
     "CLEAR_PED_TASKS(ped) // why\nCLEAR_PED_TASKS(ped); INVALIDATE_IDLE_CAM();\n",
     {"8:23: warning: a second call on this line is ignored: the plugin reads a call line only "
      "up to its first \")\"; put INVALIDATE_IDLE_CAM(...) on a line of its own$"}},

    // --- Call lines the plugin skips ---
    {"UnknownNameSuggestsLetterCaseFirst",
     "[HASH_LOOP]\nclear_ped_tasks(ped)\nCLEAR_PED_TASK(ped)\nceil(1)\nCEILZ(1)\n[MORE]\n"
     " CEIL(float v)=0x1\n CEL(float v)=0x2\n CEILS(float v)=0x3\n SEIL(float v)=0x4\n"
     " CELLS(float v)=0x5\n",
     {"2:1: error: the catalogue has no native \"clear_ped_tasks\": the plugin skips this "
      "line; write "
      "CLEAR_PED_TASKS\n    native names are case-sensitive$",
      "3:1: error: the catalogue has no native \"CLEAR_PED_TASK\": the plugin skips this "
      "line; did you mean "
      "CLEAR_PED_TASKS?$",
      "4:1: error: the catalogue has no native \"ceil\": the plugin skips this line; write "
      "CEIL\n",
      "5:1: error: the plugin skips this line; did you mean CEIL, CEILS or CEL?$"}},
    {"UnknownNameFarFromEveryNameGetsNoGuess",
     "[HASH_LOOP]\nXYZZY_QUUX_FROBNICATE(1)\n",
     {"2:1: error: the catalogue has no native \"XYZZY_QUUX_FROBNICATE\": the plugin skips "
      "this line$"}},
    {"HashInsteadOfName",
     "[HASH_LOOP]\n  0xE1EF3C1216AFF2CD(ped)\n  0x1234(ped)\n",
     {"2:3: error: the catalogue has no native \"0xE1EF3C1216AFF2CD\": the plugin skips "
      "this line; write "
      "CLEAR_PED_TASKS\n    call lines name natives by name, not by hash$",
      "3:3: error: the plugin skips this line; write the native's name\n"}},
    // Lines copied from other tools: a namespace before the name, natives as arguments.
    {"NamespacePrefixIsDropped",
     "[HASH_LOOP]\nPLAYER::SET_PLAYER_WANTED_LEVEL(PLAYER::PLAYER_ID(), 0, false);\n"
     "ENTITY::NO_SUCH_NATIVE(1)\n",
     {"2:1: error: the catalogue has no native \"PLAYER::SET_PLAYER_WANTED_LEVEL\": the "
      "plugin skips this "
      "line; drop PLAYER::\n    native names are written without the namespace other tools put "
      "before them; write SET_PLAYER_WANTED_LEVEL(player, 0, false)$",
      "3:1: error: the catalogue has no native \"ENTITY::NO_SUCH_NATIVE\": the plugin "
      "skips this line$"}},
    {"NativesWrittenAsArgumentsGetTheirWord",
     "[HASH_ONCE_B1]\nSET_PLAYER_WANTED_LEVEL(PLAYER_ID(), 2, false)\n"
     "SET_ENTITY_VISIBLE(PLAYER_PED_ID(), false, 0)\nCLEAR_PED_TASKS(PLAYER::PLAYER_PED_ID())\n"
     "TASK_VEHICLE_DRIVE_WANDER(ped, GET_VEHICLE_PED_IS_IN(PLAYER_PED_ID(), false), 10, 0)\n"
     "GET_HASH_KEY(GET_HASH_KEY(\"a\"))\n",
     {"2:25: error: PLAYER_ID() cannot be an argument: the plugin skips this call; write player\n"
      "    the plugin ends the arguments at the first \")\", so SET_PLAYER_WANTED_LEVEL gets 1 "
      "of its 3; write SET_PLAYER_WANTED_LEVEL(player, 2, false)$",
      "3:20: error: PLAYER_PED_ID() cannot be an argument: the plugin skips this call; write "
      "ped\n",
      // The call runs all the same: a Ped parameter always receives the character.
      "4:17: warning: PLAYER::PLAYER_PED_ID() cannot be an argument: the plugin passes your "
      "character anyway; write ped\n    \"Ped ped\" always receives your character; write "
      "CLEAR_PED_TASKS(ped)$",
      "5:32: error: GET_VEHICLE_PED_IS_IN(...) cannot be an argument: the plugin skips this "
      "call; write vehicle\n    the plugin ends the arguments at the first \")\", so "
      "TASK_VEHICLE_DRIVE_WANDER gets 2 of its 4; write TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, "
      "10, 0)$",
      "6:14: warning: GET_HASH_KEY(...) cannot be an argument: the plugin reads "
      "'GET_HASH_KEY(\"a\"' in its place; write its value\n"}},
    {"NoNameBeforeParenthesis",
     "[HASH_LOOP]\n(ped)\n",
     {"2:1: error: no native name before \"(\": the plugin skips this line; write the native's "
      "name before \"(\"$"}},
    {"MissingParentheses",
     "[HASH_LOOP]\nCLEAR_PED_TASKS ped)\nCLEAR_PED_TASKS(ped\nCLEAR_PED_TASKS\nrun fast\n"
     "INVALIDATE_IDLE_CAM\n",
     {"2:1: error: missing \"(\": the plugin skips this line; write a call as NAME(arguments)$",
      "3:20: error: missing \")\": the plugin skips this line; end the arguments with \")\"$",
      "4:1: error: missing \"(\" and \")\": the plugin skips this line; write "
      "CLEAR_PED_TASKS(arguments)\n    CLEAR_PED_TASKS takes (Ped ped)$",
      "5:1: error: missing \"(\"",
      "6:1: error: missing \"(\" and \")\": the plugin skips this line; write "
      "INVALIDATE_IDLE_CAM()$"}},
    {"WrongArgumentCountShowsTheDeclaration",
     "[HASH_ONCE_B2]\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100)\nINVALIDATE_IDLE_CAM( )\n"
     "ADVANCE_CLOCK_TIME_TO(12,,)\nCLEAR_PED_TASKS()\nCLEAR_PED_TASKS(ped, 1)\n",
     {"2:1: error: TASK_VEHICLE_DRIVE_WANDER takes 4 arguments but this line gives 3: the plugin "
      "skips this call; give all 4\n    its catalogue entry: TASK_VEHICLE_DRIVE_WANDER(Ped ped, "
      "Vehicle vehicle, float speed, int drivingStyle)$",
      "3:1: error: INVALIDATE_IDLE_CAM takes no arguments but this line gives 1: the plugin "
      "skips this call; write INVALIDATE_IDLE_CAM()\n    a blank between the parentheses "
      "counts as an empty argument$",
      "4:1: error: ADVANCE_CLOCK_TIME_TO takes 3 arguments but this line gives 2: the plugin "
      "skips this call; give all 3\n    its catalogue entry: ADVANCE_CLOCK_TIME_TO(int hour, int "
      "minute, int second); an empty piece between commas counts as an argument$",
      "5:1: error: CLEAR_PED_TASKS takes 1 argument but this line gives 0: the plugin skips "
      "this call; give its argument\n",
      "6:1: error: CLEAR_PED_TASKS takes 1 argument but this line gives 2: the plugin skips "
      "this call; give only 1\n"}},

    // --- Arguments that fail at call time: what the parameter takes instead ---
    {"ConversionErrorsInTheLoopList",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(ped, 0, 0)\nADVANCE_CLOCK_TIME_TO(12, 2147483648, 0)\n"
     "TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, abc, 0)\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, "
     "1e39, 0)\nSET_ENTITY_VISIBLE(peds, true, 0)\nREMOVE_WEAPON_FROM_PED(ped, 0x100000000)\n"
     "SET_ENTITY_VISIBLE(ped, yes, 0)\nADVANCE_CLOCK_TIME_TO(12,,0)\n"
     "SET_ENTITY_VISIBLE(ped, off, 0)\nSET_ENTITY_VISIBLE(ped, maybe, 0)\n"
     // More than ten of one kind in one list are counted, not shown: these go to a list of
     // their own.
     "[HASH_ONCE_B1]\nSET_ENTITY_VISIBLE(4294967296, true, 0)\nREMOVE_WEAPON_FROM_PED(ped, 0x)\n",
     {"2:23: error: argument 1 \"ped\" of ADVANCE_CLOCK_TIME_TO is not a whole number: "
      "[HASH_LOOP] stops here; write a whole number such as 3\n    \"int hour\" takes a whole "
      "number; ped, player and vehicle stand for handles only where the parameter is an Entity, "
      "Ped, Player or Vehicle; the plugin makes neither this call nor the calls after it in "
      "[HASH_LOOP], every frame$",
      "3:27: error: argument 2 \"2147483648\" of ADVANCE_CLOCK_TIME_TO is out of the range of "
      "whole numbers: [HASH_LOOP] stops here; write a whole number from -2147483648 to "
      "2147483647\n",
      "4:41: error: argument 3 \"abc\" of TASK_VEHICLE_DRIVE_WANDER is not a number: [HASH_LOOP] "
      "stops here; write a number such as 1.5\n    \"float speed\" takes a number",
      "5:41: error: \"1e39\" of TASK_VEHICLE_DRIVE_WANDER is out of the range of numbers:",
      "6:20: error: argument 1 \"peds\" of SET_ENTITY_VISIBLE is neither ped, player, vehicle "
      "nor a number: [HASH_LOOP] stops here; write ped, player, vehicle or a number\n",
      "7:29: error: argument 2 \"0x100000000\" of REMOVE_WEAPON_FROM_PED has more than 8 "
      "hexadecimal digits after 0x: [HASH_LOOP] stops here; write at most 8 digits after 0x\n",
      "8:25: error: argument 2 \"yes\" of SET_ENTITY_VISIBLE is not true or false: [HASH_LOOP] "
      "stops here; write true\n    \"BOOL toggle\" takes true or false",
      "9:26: error: argument 2 \"\" of ADVANCE_CLOCK_TIME_TO is empty: [HASH_LOOP] stops here; "
      "write a whole number such as 3\n",
      "10:25: error: \"off\" of SET_ENTITY_VISIBLE is not true or false: [HASH_LOOP] stops here; "
      "write false\n",
      "11:25: error: \"maybe\" of SET_ENTITY_VISIBLE is not true or false: [HASH_LOOP] stops "
      "here; write true or false\n",
      "13:20: error: \"4294967296\" of SET_ENTITY_VISIBLE is larger than any handle: "
      "[HASH_ONCE_B1] stops here; write a number up to 4294967295\n",
      "14:29: error: \"0x\" of REMOVE_WEAPON_FROM_PED has no hexadecimal digit after 0x: "
      "[HASH_ONCE_B1] stops here; write 0x and digits, or a name\n"}},
    {"ConversionErrorInAOnceListStopsAtTheFirstBadArgument",
     "[HASH_ONCE_X3]\nADVANCE_CLOCK_TIME_TO(noon, later, 0)\n",
     {"2:23: error: argument 1 \"noon\" of ADVANCE_CLOCK_TIME_TO is not a whole number: "
      "[HASH_ONCE_X3] stops here; write a whole number such as 3\n    \"int hour\" takes a "
      "whole number; the plugin makes neither this call nor the calls after it in "
      "[HASH_ONCE_X3], each time the list runs$"}},
    // A call line whose name begins like a remark is a call when the catalogue has the name:
    // it is checked as one (here with nothing to say), and each line after it is still judged
    // by its own prepared call.
    {"RemarkShapedCallsKeepTheCallsAfterThemInStep",
     "[HASH_LOOP]\n#X(1)\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\nADVANCE_CLOCK_TIME_TO(noon, 0, 0)\n"
     "[CAT]\n #X(int a)=0x5\n",
     {"4:23: error: argument 1 \"noon\" of ADVANCE_CLOCK_TIME_TO is not a whole number"}},

    // --- Arguments the plugin ignores or reads differently ---
    {"TextForPedPlayerVehicleIsIgnored",
     "[HASH_LOOP]\nCLEAR_PED_TASKS(123)\nSET_PLAYER_WANTED_LEVEL(ped, 2, false)\n"
     "TASK_VEHICLE_DRIVE_WANDER(PED, car, 10, 0)\n",
     {"2:17: warning: argument 1 \"123\" of CLEAR_PED_TASKS is ignored: \"Ped ped\" always "
      "receives your character; write ped$",
      "3:25: warning: \"ped\" of SET_PLAYER_WANTED_LEVEL is ignored: \"Player player\" always "
      "receives your player; write player$",
      "4:32: warning: \"car\" of TASK_VEHICLE_DRIVE_WANDER is ignored: \"Vehicle vehicle\" "
      "always receives your character's vehicle; write vehicle$"}},
    {"PointerParameterGivenANumber",
     "[HASH_LOOP]\nGET_GROUND_Z_FOR_3D_COORD(0, 0, 0, 0, false, false)\n"
     "GET_GROUND_Z_FOR_3D_COORD(0, 0, 0, ped, false, false)\nSET_TEXT_FOR(hello, 1)\n",
     {"2:36: warning: argument 4 \"0\" of GET_GROUND_Z_FOR_3D_COORD is no address: the native "
      "faults on 0, and the plugin stops the fault and sets the line aside; write &\n    "
      "\"float* groundZ\" is a pointer: the native reads or writes memory at the number it gets; "
      "the line stays set aside until the file is loaded again; & gives the native the address of "
      "an empty place (all zeros)$",
      "3:36: error: argument 4 \"ped\" of GET_GROUND_Z_FOR_3D_COORD is no address for a pointer: "
      "[HASH_LOOP] stops here; write &\n    \"float* groundZ\" is a pointer: it takes & (an empty "
      "place, all zeros) or & and a value; ped, player and vehicle stand for handles only where "
      "the "
      "parameter is an Entity, Ped, Player or Vehicle; & gives the native the address of an empty "
      "place (all zeros); the plugin makes neither",
      "4:14: error: argument 1 \"hello\" of SET_TEXT_FOR is no address for a pointer: "
      "[HASH_LOOP] stops here; write &\n    \"char* text\" is a pointer: it takes & (an empty "
      "place, all zeros) or & and a value; a parameter declared char* takes a number (only const "
      "char* "
      "takes text); the plugin makes neither"}},
    {"PointerParameterGivenANumberOrWordGetsTheOutFormThatFits",
     "[HASH_LOOP]\nDELETE_VEHICLE(vehicle)\nDELETE_VEHICLE(PLAYER)\nDELETE_VEHICLE(512)\n"
     "GET_POS(0, 1)\nGET_CURRENT_PED_WEAPON(ped, 0, true)\n",
     {"2:16: error: argument 1 \"vehicle\" of DELETE_VEHICLE is no address for a pointer: "
      "[HASH_LOOP] stops here; write &vehicle\n    \"Vehicle* vehicle\" is a pointer: it takes & "
      "(an empty place, all zeros) or & and a value; &vehicle gives the native the address of a "
      "place "
      "holding your character's vehicle; the plugin makes neither",
      "3:16: error: [HASH_LOOP] stops here; write &PLAYER\n    \"Vehicle* vehicle\" is a "
      "pointer: it takes & (an empty place, all zeros) or & and a value; &PLAYER gives the native "
      "the "
      "address of a place holding your player;",
      "4:16: warning: argument 1 \"512\" of DELETE_VEHICLE is no address: the native faults on "
      "512, and the plugin stops the fault and sets the line aside; write &512\n    \"Vehicle* "
      "vehicle\" is a pointer: the native reads or writes memory at the number it gets; the line "
      "stays set aside until the file is loaded again; &512 gives the native the address of a "
      "place holding 512$",
      "4:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line",
      "5:9: warning: argument 1 \"0\" of GET_POS is no address: the native faults on 0, and "
      "the plugin stops the fault and sets the line aside; write &\n    \"Vector3* position\" is a "
      "pointer",
      "5:12: warning: argument 2 \"1\" of GET_POS is no address: the native faults on 1, and "
      "the plugin stops the fault and sets the line aside; write &\n    \"BOOL* found\" is a "
      "pointer",
      "5:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line",
      "6:29: warning: argument 2 \"0\" of GET_CURRENT_PED_WEAPON is no address: the native "
      "faults on 0, and the plugin stops the fault and sets the line aside; write &\n    "
      "\"Hash* weaponHash\" is a pointer",
      "6:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line"}},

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
     {"2:16: error: argument 1 \"&car\" of DELETE_VEHICLE has neither ped, player, vehicle nor a "
      "number after &: [HASH_ONCE_A1] stops here; write &, &ped, &player, &vehicle or & and a "
      "number\n    \"Vehicle* vehicle\" is a pointer: it takes & (an empty place, all zeros) or & "
      "and a "
      "value; the plugin makes neither this call nor the calls after it in [HASH_ONCE_A1], each "
      "time the list runs$",
      // Only the first argument that fails is reported: the plugin converts no further.
      "3:9: error: argument 1 \"&1\" of GET_POS has a value after &, which this pointer does not "
      "take: [HASH_ONCE_A1] stops here; write & alone\n",
      "4:36: error: \"&1e39\" of GET_GROUND_Z_FOR_3D_COORD has a number after & that is out of "
      "range: [HASH_ONCE_A1] stops here; write & alone, or & and a number such as &1.5\n",
      "5:29: error: \"&0x100000000\" of GET_CURRENT_PED_WEAPON has more than 8 hexadecimal digits "
      "after &0x: [HASH_ONCE_A1] stops here",
      "6:14: error: \"&buffer\" of SET_TEXT_FOR has a value after &, which this pointer does not "
      "take",
      "7:12: error: argument 2 \"&maybe\" of GET_POS has neither true, false nor a number after "
      "&: [HASH_ONCE_A1] stops here; write &, &true or &false\n"}},
    {"OutFormForAParameterThatIsNotAPointerSaysHowItIsRead",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(&12, 0, 0)\nSET_ENTITY_VISIBLE(&ped, true, 0)\n"
     "SET_ENTITY_VISIBLE(ped, &true, 0)\nTASK_VEHICLE_DRIVE_WANDER(ped, vehicle, &10.5, 0)\n"
     "REMOVE_WEAPON_FROM_PED(ped, &WEAPON_PISTOL)\nSET_RADIO_TO_STATION_NAME(&RADIO_01)\n"
     "CLEAR_PED_TASKS(&ped)\n",
     {"2:23: error: argument 1 \"&12\" of ADVANCE_CLOCK_TIME_TO is not a whole number: "
      "[HASH_LOOP] stops here; write a whole number such as 3\n    \"int hour\" takes a whole "
      "number; & forms are only for pointer parameters; the plugin makes neither",
      "3:20: error: \"&ped\" of SET_ENTITY_VISIBLE is neither ped, player, vehicle nor a "
      "number: [HASH_LOOP] stops here; write ped, player, vehicle or a number\n    \"Entity "
      "entity\" takes ped, player, vehicle or a number; & forms are only for pointer "
      "parameters;",
      "4:25: error: \"&true\" of SET_ENTITY_VISIBLE is not true or false",
      "5:41: error: \"&10.5\" of TASK_VEHICLE_DRIVE_WANDER is not a number",
      "6:29: warning: argument 2 \"&WEAPON_PISTOL\" of REMOVE_WEAPON_FROM_PED is hashed with its "
      "&, to 0x748B033D; drop the &\n    \"Hash weaponHash\" is not a pointer, and only pointer "
      "parameters take & forms$",
      "6:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line",
      "7:27: warning: argument 1 \"&RADIO_01\" of SET_RADIO_TO_STATION_NAME is passed as the "
      "text \"&RADIO_01\"; drop the &\n    \"const char* stationName\" is not a pointer, and "
      "only pointer parameters take & forms$",
      "7:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line",
      "8:17: warning: argument 1 \"&ped\" of CLEAR_PED_TASKS is ignored: \"Ped ped\" always "
      "receives your character; write ped\n    \"Ped ped\" is not a pointer, and only pointer "
      "parameters take & forms$",
      "8:1: error: this call is never made: [HASH_LOOP] stops at line 2, before it; fix that "
      "line"}},
    {"NumbersReadOnlyInPart",
     "[HASH_LOOP]\nADVANCE_CLOCK_TIME_TO(12.5, 0x1E, 0xFFFFFFFF)\n"
     "REMOVE_WEAPON_FROM_PED(ped, 123)\nREMOVE_WEAPON_FROM_PED(ped, \"GADGET_PARACHUTE\")\n"
     "REMOVE_WEAPON_FROM_PED(ped,)\nREMOVE_WEAPON_FROM_PED(ped, )\n"
     "SET_RADIO_TO_STATION_NAME(\"RADIO_01_CLASS_ROCK\")\nSET_ENTITY_VISIBLE(12abc, 1x, 0)\n",
     {"2:23: warning: argument 1 \"12.5\" of ADVANCE_CLOCK_TIME_TO is not a whole number: the "
      "plugin reads 12; write 12\n    whole numbers are read in decimal up to the first other "
      "character; the rest is ignored$",
      "2:29: warning: argument 2 \"0x1E\" of ADVANCE_CLOCK_TIME_TO is hexadecimal: the plugin "
      "reads 0; write 30\n",
      // The 32-bit pattern 0xFFFFFFFF, in a whole number, is -1.
      "2:35: warning: argument 3 \"0xFFFFFFFF\" of ADVANCE_CLOCK_TIME_TO is hexadecimal: the "
      "plugin reads 0; write -1\n",
      "3:29: warning: argument 2 \"123\" of REMOVE_WEAPON_FROM_PED is hashed as a name, to "
      "0x29B8DFB0; write 0x7B for the number 123\n    hash arguments take a name such as "
      "GADGET_PARACHUTE",
      "4:29: warning: argument 2 '\"GADGET_PARACHUTE\"' of REMOVE_WEAPON_FROM_PED keeps its "
      "quote marks: the plugin hashes them too; write GADGET_PARACHUTE$",
      "5:1: error: REMOVE_WEAPON_FROM_PED takes 2 arguments but this line gives 1",
      "6:29: warning: argument 2 \"\" of REMOVE_WEAPON_FROM_PED is empty: the plugin passes the "
      "hash 0; write a name or 0x and digits$",
      "7:27: warning: argument 1 '\"RADIO_01_CLASS_ROCK\"' of SET_RADIO_TO_STATION_NAME keeps "
      "its quote marks: the plugin passes them with the text; write RADIO_01_CLASS_ROCK$",
      "8:20: warning: argument 1 \"12abc\" of SET_ENTITY_VISIBLE is not a whole number: the "
      "plugin reads 12; write 12\n",
      "8:27: warning: argument 2 \"1x\" of SET_ENTITY_VISIBLE is not a whole number: the plugin "
      "reads 1; write 1\n"}},
    {"TextAfterTheFirstClosingParenthesis",
     "[HASH_LOOP]\nCLEAR_PED_TASKS(ped) and more\nADVANCE_CLOCK_TIME_TO((1, 2), 3)\n",
     {"2:22: note: \"and more\" after the first \")\" is ignored: the plugin reads a call line "
      "only up to its first \")\"\n    parentheses are not matched, so an argument cannot "
      "contain \")\"$",
      "3:1: error: ADVANCE_CLOCK_TIME_TO takes 3 arguments but this line gives 2",
      "3:29: note: \", 3)\" after the first \")\" is ignored"}},

    // --- Sections that select no list ---
    {"OnceHeadersThatSelectNothing",
     "[HASH_ONCE_b1]\nCLEAR_PED_TASKS(ped)\n; a remark\n CEIL(float v)=0x1\n[HASH_ONCE_B11]\n"
     "[HASH_ONCE_B0]\nCLEAR_PED_TASKS(ped)\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_Q1]\n"
     "[HASH_ONCE_B]\n[HASH_ONCE_]\n",
     {"1:1: error: the button letter \"b\" is lower case: the plugin never runs the call line "
      "under it; write [HASH_ONCE_B1]$",
      "5:1: warning: level 11 of \"[HASH_ONCE_B11]\" is outside 1 to 10: the plugin runs no call "
      "under it; write a level from 1 to 10$",
      "6:1: error: level 0 of \"[HASH_ONCE_B0]\" is outside 1 to 10: the plugin never runs the 2 "
      "call lines under it; write a level from 1 to 10$",
      "9:1: warning: \"Q\" is no button: the plugin runs no call under it; write B, Y, X or A, "
      "as in [HASH_ONCE_B1]$",
      "10:1: warning: \"[HASH_ONCE_B]\" has no level after its button letter: the plugin runs no "
      "call under it; write a level from 1 to 10, as in [HASH_ONCE_B1]$",
      "11:1: warning: \"[HASH_ONCE_]\" has no button letter: the plugin runs no call under it; "
      "write a button and a level, as in [HASH_ONCE_B1]$"}},
    {"LoopHeadersThatSelectNothing",
     "[hash_loop]\nCLEAR_PED_TASKS(ped)\n[HASH_LOOP] main\n[ HASH_LOOP ]\n[Hash_Once_B1]\n",
     {"1:1: error: \"[hash_loop]\" is not the loop header: the plugin never runs the call line "
      "under it; write [HASH_LOOP], in capitals, alone on its line$",
      "3:1: warning: \"[HASH_LOOP] main\" is not the loop header",
      "4:1: warning: \"[ HASH_LOOP ]\" is not the loop header",
      "5:1: warning: \"[Hash_Once_B1]\" is not a [HASH_ONCE_...] header: the plugin runs no call "
      "under it; "
      "write it in capitals, without blanks, as in [HASH_ONCE_B1]$"}},
    {"HeadersReadOtherwiseThanWritten",
     "[HASH_ONCE_B01]\n  [HASH_ONCE_A1 0]\n[HASH_LOOP]\n[HASH_ONCE_B1]\n",
     {"1:1: note: the plugin reads this header as [HASH_ONCE_B1]; write it so$",
      "2:3: note: the plugin reads this header as [HASH_ONCE_A1]",
      "4:1: note: [HASH_ONCE_B1] appears again (first at line 1): the plugin adds its calls "
      "after those of the first$"}},

    // --- Call lines where the plugin does not look for calls ---
    {"CallLinesOutsideCallSections",
     "CLEAR_PED_TASKS(ped)\n[Settings]\nCLEAR_PED_TASKS(ped)\n[MY_CALLS]\nCLEAR_PED_TASKS(ped)\n"
     "CLEAR_PED_TASK(ped)\njust a remark\n",
     {"1:1: error: this call of CLEAR_PED_TASKS stands before the first section header: the "
      "plugin skips it; move it under [HASH_LOOP] or [HASH_ONCE_B1] to [HASH_ONCE_A10]\n",
      "3:1: error: stands in \"[Settings]\": the plugin skips it",
      "5:1: error: stands in \"[MY_CALLS]\": the plugin skips it; move it under [HASH_LOOP] or "
      "[HASH_ONCE_B1] to [HASH_ONCE_A10]\n    the plugin runs call lines only under [HASH_LOOP] "
      "and [HASH_ONCE_B1] "
      "to [HASH_ONCE_A10]$",
      "6:1: warning: this line is neither a call nor a catalogue entry here: the plugin skips "
      "it\n    it stands in \"[MY_CALLS]\", which is no call section"}},
    {"CatalogueEntryInACallSectionIsAlsoACall",
     "[HASH_LOOP]\n CEIL(float value)=0x11E019C8F43ACC8A\n",
     {"2:2: note: the plugin also runs this catalogue entry as a call of CEIL, as it stands in "
      "[HASH_LOOP]; move it under another header\n    it reads the arguments (float value)",
      "2:7: error: argument 1 \"float value\" of CEIL is not a number"}},

};
// The suite is named Fixtures here and FileFixtures in checker_file_test.cpp, which keeps the
// generated test names apart although both use the prefix Checker.
INSTANTIATE_TEST_SUITE_P(Checker, Fixtures, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

// Tests both sides of the limit with one native, MANY, whose declaration and call are built to the
// same length, so that the argument count is never what is wrong.
TEST(Checker, OutArgumentsBeyondThePluginsCellsStopTheCall) {
  // One call may fill maxOutCells cells; the plugin stops the call at the "&" argument after them.
  for (const std::size_t count : {maxOutCells, maxOutCells + 1}) {
    // For a count of 2 these become "int* p0, int* p1" and "&, &". Parameter names count from 0
    // while the message counts arguments from 1, so argument 33 is p32.
    std::string params;
    std::string args;
    for (std::size_t i = 0; i < count; ++i) {
      params += (i == 0 ? "int* p" : ", int* p") + std::to_string(i);
      args += i == 0 ? "&" : ", &";
    }
    const auto report =
        checkText("[HASH_LOOP]\nMANY(" + args + ")\n[CATALOGUE]\n MANY(" + params + ")=0x3333\n");
    // A call that uses every cell is still within the limit and must pass without a diagnostic.
    if (count == maxOutCells) {
      expectDiagnostics(report, {});
    } else {
      // "MANY(" puts the first & at column 6, and each further one stands three characters on, for
      // the comma, the blank and the & itself. The first & beyond 32 cells is therefore at 6 + 3 x
      // 32 = 102.
      const auto column = std::to_string(6 + 3 * maxOutCells);
      // The position follows maxOutCells, but the 32 and the p32 in these texts are written out. A
      // change of the constant needs them changed as well.
      expectDiagnostics(report, {"2:" + column + ": error: argument " + std::to_string(count) +
                                 " \"&\" of MANY is one & too many: [HASH_LOOP] stops here; give "
                                 "one call at most 32 & arguments\n    \"int* p32\" comes after "
                                 "the 32 & arguments one call may have;"});
    }
  }
}

// GET_PED_NEARBY_VEHICLES and GET_PED_NEARBY_PEDS fill as many places as the number in their
// first one: "&N" asks for 8 + 8 x N bytes, and a place holds 1,024 (N up to 127). The natives
// are known by their hashes: the same declaration under another hash is any other pointer.
TEST(Checker, CountOfPlacesBeyondWhatAPlaceHoldsIsWarnedAbout) {
  // The text brings its own catalogue, as the hashes of the two natives matter here and not only
  // their names.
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
  // The sums follow the rule above: 8 + 8 x 127 = 1024 fits, and 8 + 8 x 128 = 1032 does not. The
  // native reads -1 as the unsigned 4294967295, which needs 8 x 4294967296 = 34359738368 bytes.
  // That product no longer fits in 32 bits, where it would wrap to 0 and look harmless, so the
  // checker has to work it out in a wider type.
  expectDiagnostics(
      report,
      {"3:30: warning: argument 2 \"&128\" of GET_PED_NEARBY_VEHICLES asks for more entries than "
       "its place holds: the call can crash the game; write &127 or less\n    \"Any* "
       "sizeAndVehs\" holds how many 8-byte entries the native writes after it: 128 need 1032 "
       "bytes, and the place the plugin gives holds 1024; the plugin makes the call as written$",
       "4:26: warning: argument 2 \"&1100\" of GET_PED_NEARBY_PEDS asks for more entries than its "
       "place holds: the call can crash the game; write &127 or less\n    \"Any* sizeAndPeds\" "
       "holds how many 8-byte entries the native writes after it: 1100 need 8808 bytes",
       "5:30: warning: argument 2 \"&-1\" of GET_PED_NEARBY_VEHICLES asks for more entries than "
       "its place holds: the call can crash the game; write &127 or less\n    \"Any* "
       "sizeAndVehs\" holds how many 8-byte entries the native writes after it: 4294967295 need "
       "34359738368 bytes",
       "9:30: error: argument 2 \"&many\" of GET_PED_NEARBY_VEHICLES has neither ped, player, "
       "vehicle nor a number after &"});
}

TEST(Checker, CallLineInACatalogueSectionIsReported) {
  sim::resetHost();
  const auto report = checkText(std::string(catalogue) + "INVALIDATE_IDLE_CAM()\n");
  expectDiagnostics(report, {"14:1: error: this call of INVALIDATE_IDLE_CAM stands in "
                             "\"[FIXTURE_CATALOGUE]\": the plugin skips it; move it under "
                             "[HASH_LOOP] or [HASH_ONCE_B1] to [HASH_ONCE_A10]\n"});
}

// The summary comes from the plugin's own tables and lists, loaded as the loader loads them.
TEST(Checker, SummaryIsWhatThePluginLoads) {
  sim::resetHost();
  // The text has one example of each outcome: a call that runs in the loop, one that is skipped
  // there for its blank argument, one that runs under the last valid header A10, and one under
  // A11, which is no list at all.
  const auto report = checkText(
      "[Settings]\nmodactivatekey=k\ndefaultenabled=true\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"
      "INVALIDATE_IDLE_CAM( )\n[HASH_ONCE_A10]\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_A11]\n"
      "CLEAR_PED_TASKS(ped)\n" +
      std::string(catalogue));
  const auto& s = report.summary;
  // The counts are the load's record: the skipped call is set aside, not counted as a call.
  EXPECT_EQ(s.calls[listIndex(loopListId)], 1u);
  // The blank between the parentheses of INVALIDATE_IDLE_CAM counts as an argument, and the native
  // takes none, so the call never enters the list.
  EXPECT_EQ(s.setAside[listIndex(loopListId)], 1u);
  EXPECT_EQ(s.calls[listIndex(onceListId(Button::A, 10))], 1u);
  // The call under [HASH_ONCE_A11] is not in this total. It belongs to no list, so it is reported
  // through its header and not set aside from anywhere.
  EXPECT_EQ(s.setAsideTotal(), 1u);
  // 0x4B is the code of the K key. The small k in the file gives the same key, and keyFromLayout
  // records that the keyboard layout was asked, which a function key does not need.
  EXPECT_EQ(s.keyCode, 0x4Bu);
  EXPECT_TRUE(s.keyFromLayout);
  EXPECT_TRUE(s.startsEnabled);
  EXPECT_EQ(s.natives, 11u);
  EXPECT_EQ(s.errors, 2u);
  // The note is the one about the letter key and the assumed US layout.
  EXPECT_EQ(s.notes, 1u);
  EXPECT_EQ(exitStatus(report), 2);
  // The summary line is checked as a whole. It uses the singular for one note and the plural for
  // none, names only lists that have something to count, and gives 23 lines: the 10 above and the
  // 13 of the catalogue.
  const auto text = formatText("Corvantide.ini", report);
  EXPECT_NE(text.find("Corvantide.ini: 2 errors, 0 warnings, 1 note (23 lines; 11 natives; "
                      "calls that will run: loop 1, A10 1; set aside: loop 1; on/off key K (on "
                      "a US layout); starts on)\n"),
            std::string::npos)
      << text;
}

// The expected counts are the same for both forms of line end. A carriage return left on a line
// would spoil header matches and values, and would show here as a diagnostic or a changed count.
TEST(Checker, DefaultFileIsCleanAndLoadsAsThePluginLoadsIt) {
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    std::string text(defaultConfigurationText);
    // The built-in text has plain newlines, and a carriage return is put before each one. The copy
    // is built in a second string, since inserting into the text while walking it would upset the
    // loop.
    if (crlf) {
      std::string converted;
      for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
      }
      text = converted;
    }
    // Each pass starts from a reset host, so the second cannot lean on what the first one loaded.
    sim::resetHost();
    const auto report = checkText(text);
    // The default file must not draw even a note, as it is what a new player sees first and what
    // other messages tell the player to copy from.
    expectDiagnostics(report, {});
    const auto& s = report.summary;
    // This count and the ones below describe the default file as it stands, so a native or a call
    // added there has to be counted here too.
    EXPECT_EQ(s.lines, 6860u);
    EXPECT_EQ(s.natives, 6673u);
    EXPECT_EQ(s.calls[listIndex(loopListId)], 3u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 1))], 1u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 2))], 2u);
    EXPECT_EQ(s.calls[listIndex(onceListId(Button::B, 3))], 1u);
    // 0x74 is F5, the key the plugin also falls back to when the setting is missing or cannot be
    // used.
    EXPECT_EQ(s.keyCode, 0x74u);
    EXPECT_FALSE(s.startsEnabled);
    EXPECT_EQ(exitStatus(report), 0);
  }
}

TEST(Checker, JsonEscapesEveryMessage) {
  // The report is filled by hand, because no configuration text would bring all these bytes into
  // one message.
  Report report;
  // The message mixes what JSON must escape with what it may keep. The pair C3 A9 is a valid UTF-8
  // character and stays as it is; FF never occurs in UTF-8, and the last C3 lacks its second byte,
  // so each of these becomes an escape of its own value. Severity, line, column, message and
  // detail are given in the order of the struct's fields.
  report.diagnostics.push_back({Severity::warning, 3, 7,
                                std::string("q\" b\\ t\t n\n c\x1b e\xC3\xA9 bad\xFF\xC3 end"),
                                std::string("d\"\t\x1b")});
  // No check ran to count the warning, so the summary is made to agree with the diagnostic by
  // hand.
  report.summary.warnings = 1;
  // The backslash in the file name must be doubled as well, in the diagnostic and in the summary.
  const auto json = formatJson("dir\\Corvantide.ini", report);
  // Everything up to the first newline is the first object. If the newline inside the message were
  // written raw, the object would be cut short here and the comparison would fail.
  const auto first = json.substr(0, json.find('\n'));
  EXPECT_EQ(first,
            "{\"kind\":\"diagnostic\",\"file\":\"dir\\\\Corvantide.ini\",\"line\":3,\"column\":7,"
            "\"severity\":\"warning\",\"message\":\"q\\\" b\\\\ t\\u0009 n\\u000A c\\u001B "
            "e\xC3\xA9 bad\\u00FF\\u00C3 end\",\"detail\":\"d\\\"\\u0009\\u001B\"}");
  EXPECT_NE(json.find("{\"kind\":\"summary\",\"file\":\"dir\\\\Corvantide.ini\",\"errors\":0,"
                      "\"warnings\":1,"),
            std::string::npos)
      << json;
}

TEST(Checker, MessagesQuoteControlCharacters) {
  sim::resetHost();
  // The escape byte and "[31m" together form the terminal sequence for red text. Printed raw from
  // a file's content it would change how the player's terminal shows the rest of the report.
  const auto report = checkText("[HASH_LOOP]\nBAD\x1b[31mNAME(1)\n" + std::string(catalogue));
  // The check has to stop the test here, as the next line reads element 0, which an empty list
  // does not have.
  ASSERT_FALSE(report.diagnostics.empty());
  // The byte is shown as \x1B inside the quoted name, so the player can still see where it stands.
  EXPECT_NE(report.diagnostics[0].message.find("\"BAD\\x1B[31mNAME\""), std::string::npos)
      << report.diagnostics[0].message;
}

// A plain full-table edit distance with swaps of neighbours, to check the banded one against.
std::size_t referenceDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b. The extra row
  // and column stand for empty beginnings, and so the letter that belongs to index i is a[i - 1].
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // To get from i letters to none takes i deletions. The next loop fills in the insertions in the
  // same way, and every other cell builds on these two borders.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  // Going up in i and j means that the three neighbours read below, and the cell two steps back,
  // are already final.
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three choices are to delete a letter of a, to insert one of b, or to put one in the
      // place of the other, which costs nothing when the two are equal.
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two letters that changed places cost one step on top of the cell before both. For "ceil"
      // and "ciel" the cell at 3, 3 is d[1][1] + 1 = 1, where replacing both letters would cost 2.
      // A swapped pair is not edited again afterwards, so "ca" to "abc" is 3. The tests for i > 1
      // and j > 1 come first, as they keep the indexes from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// Three fixed pairs show the contract, and random pairs then compare the two methods over many
// lengths and limits.
TEST(EditDistanceWithin, AgreesWithTheFullTableWithinTheLimit) {
  EXPECT_EQ(editDistanceWithin("ceil", "ciel", 2), 1u);  // a swap of neighbours
  // With one side empty the distance is the length of the other, here three insertions, and the
  // limit of 5 does not raise it.
  EXPECT_EQ(editDistanceWithin("", "abc", 5), 3u);
  EXPECT_EQ(editDistanceWithin("abcdef", "ab", 3), 4u);  // beyond the limit: limit + 1
  // The seed is fixed, so each run tries the same pairs and a failure can be repeated.
  std::uint32_t seed = 12345;
  // The comma first steps the generator and then returns 15 of its upper bits, because the low
  // bits of such a generator repeat after short periods. The arithmetic is unsigned, so its
  // overflow wraps in a defined way.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string a, b;
    // Lengths run from 0 to 11, so empty strings occur. With only the letters a, b and c, equal
    // letters and swapped neighbours are frequent, and these are the cases where a banded method
    // could go wrong.
    for (auto length = next() % 12; length > 0; --length) a += static_cast<char>('a' + next() % 3);
    for (auto length = next() % 12; length > 0; --length) b += static_cast<char>('a' + next() % 3);
    // Limits run from 0 to 5. With 0 the function only tells equal strings (0) from different ones
    // (1).
    const std::size_t limit = next() % 6;
    // Beyond the limit the exact distance is not promised: a distance of 7 under a limit of 3 is
    // expected as 4.
    const auto expected = std::min(referenceDistance(a, b), limit + 1);
    // The first pair that disagrees ends the test and is printed with its limit, instead of
    // thousands of failures that follow from one cause.
    ASSERT_EQ(editDistanceWithin(a, b, limit), expected) << a << " / " << b << " within " << limit;
  }
}

// One rule may judge alike lines with different severities (a bad header is a warning, an
// error when a call line follows it): the repeats are counted apart, each under its own severity,
// so that the repeats and the summary agree.
TEST(Checker, RepeatsOfOneRuleKeepEachSeverityApart) {
  sim::resetHost();
  std::string text;
  for (int i = 0; i < 3; ++i) text += "[HASH_ONCE\n";
  text += "[HASH_ONCE\nL\n[HASH_ONCE\nL\n";
  // The second argument lets two diagnostics of a kind be shown, so with three warnings at least
  // one has to go into the repeats.
  const auto report = checkText(text + std::string(catalogue), 2);
  EXPECT_EQ(report.summary.errors, 2u);
  EXPECT_EQ(report.summary.warnings, 3u);
  // What is shown and what is only counted are added up for each severity. The sums must match the
  // summary, or the player would read totals that the report above them does not explain.
  std::size_t errors = 0, warnings = 0;
  for (const auto& d : report.diagnostics) {
    // The comparison gives 0 or 1, so each line adds to at most one of the two sums, and notes add
    // to neither.
    errors += d.severity == Severity::error;
    warnings += d.severity == Severity::warning;
  }
  for (const auto& r : report.repeats) {
    // An entry stands for r.count diagnostics that were not shown, so it is the count that is
    // added and not 1.
    if (r.severity == Severity::error) errors += r.count;
    if (r.severity == Severity::warning) warnings += r.count;
  }
  EXPECT_EQ(errors, 2u);
  EXPECT_EQ(warnings, 3u);
  // The only entry is for warnings, so both errors were shown in full: the three warnings before
  // them did not use up their share. The check also has to come before the entry is read.
  ASSERT_EQ(report.repeats.size(), 1u);
  EXPECT_EQ(report.repeats[0].severity, Severity::warning);
  EXPECT_EQ(report.repeats[0].line, 2u);
}

TEST(Checker, SuggestionsStopAfterTheirBudgetButErrorsGoOn) {
  sim::resetHost();
  // Eleven different names, each two letters away from CLEAR_PED_TASKS, and one misspelling
  // that comes back in each list: the load looks up ten different names, and the checker says
  // what the load said.
  std::vector<std::string> unknown;
  // This gives CLEAR_PED_TASKSAQ, CLEAR_PED_TASKSBQ and so on up to K. Two added letters keep each
  // name close enough for a suggestion, so one that is missing can only come from the budget.
  for (int i = 0; i < 11; ++i)
    unknown.push_back("CLEAR_PED_TASKS" + std::string(1, static_cast<char>('A' + i)) + "Q");
  std::string text = "[HASH_LOOP]\nCLEAR_PED_TASKZ(ped)\n";                       // lines 1-2
  // The names are spread over three lists of at most six bad calls each. More than ten of one kind
  // in one list would be counted and not shown, and the messages looked up below would be missing.
  for (std::size_t i = 0; i < 4; ++i) text += unknown[i] + "(ped)\n";             // 3-6
  text += "[HASH_ONCE_B1]\nCLEAR_PED_TASKZ(ped)\n";                               // 7-8
  for (std::size_t i = 4; i < 9; ++i) text += unknown[i] + "(ped)\n";             // 9-13
  text += "[HASH_ONCE_B2]\n" + unknown[9] + "(ped)\n" + unknown[10] + "(ped)\n";  // 14-16
  text += "CLEAR_PED_TASKZ(ped)\n";                                               // 17
  const auto report = checkText(text + std::string(catalogue));
  // Three lines with the repeated misspelling and eleven with the other names make 14 errors.
  // Running out of look-ups must not drop an error.
  ASSERT_EQ(report.summary.errors, 14u);
  // The fifteenth diagnostic is the note about the budget. The size is made sure of before back()
  // is used.
  ASSERT_EQ(report.diagnostics.size(), 15u);
  // The note stands once, at the end and at 0:0, as it is about the file as a whole and not about
  // the line where the budget ran out.
  EXPECT_EQ(render(report.diagnostics.back()),
            "0:0: note: the closest catalogue names are suggested for the first 10 different "
            "unknown names only\n    later ones are reported without suggestions, here as in "
            "Corvantide.log");
  // Gives the message of the first diagnostic on that line. In this text each bad line has exactly
  // one.
  const auto messageAt = [&](std::size_t line) {
    for (const auto& d : report.diagnostics)
      if (d.line == line) return d.message;
    // With no diagnostic on the line the result is empty, so the comparisons below fail with a
    // readable difference.
    return std::string();
  };
  // The tenth different name (line 13) still has its suggestion, the eleventh (line 15) none.
  EXPECT_EQ(messageAt(13), "the catalogue has no native \"" + unknown[8] +
                               "\": the plugin skips this line; did you mean "
                               "CLEAR_PED_TASKS?");
  // The whole message is compared, so a suggestion after "skips this line" would fail here.
  // Searching for a part of it would not notice one.
  EXPECT_EQ(messageAt(15),
            "the catalogue has no native \"" + unknown[9] + "\": the plugin skips this line");
  // The repeated misspelling was searched early and keeps its suggestion to the end.
  EXPECT_NE(messageAt(17).find("\"CLEAR_PED_TASKZ\": the plugin skips this "
                               "line; did you mean CLEAR_PED_TASKS?"),
            std::string::npos);
}

}  // namespace
}  // namespace corvantide::check
