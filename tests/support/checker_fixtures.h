#pragma once
// The checker's fixture tables: a small catalogue appended to each fixture, the diagnostics as
// the text report shows them, and the comparison with what a fixture expects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_host.h"
#include "tests/support/player_words.h"
#include "tools/check/checker.h"

namespace corvantide::check::fixtures {

// Appended to every fixture, so the fixture's own lines are numbered from 1 and its calls
// resolve against a catalogue that stands further down the file, as in the default file.
inline constexpr std::string_view catalogue =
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
inline constexpr std::string_view pointerCatalogue =
    " DELETE_VEHICLE(Vehicle* vehicle)=0xEA386986E786A54F\n"
    " GET_CURRENT_PED_WEAPON(Ped ped, Hash* weaponHash, BOOL p2)=0x3A87E44BB9A01D54\n"
    " GET_POS(Vector3* position, BOOL* found)=0x2222\n";

// A diagnostic as the text report shows it, without the file name: its first line, and its
// detail on a line of its own.
inline std::string render(const Diagnostic& d) {
  return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + severityName(d.severity) +
         ": " + d.message + (d.detail.empty() ? "" : "\n    " + d.detail);
}

// Each expected diagnostic is "LINE:COLUMN: severity: fragment": the position and severity must
// be exact, and the message (with its detail, as render shows it) must contain the fragment (end
// it, when the fragment ends in "$").
// The list must match in full, in order.
inline void expectDiagnostics(const Report& report, const std::vector<std::string>& expected) {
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

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Checks one fixture with the catalogues after it: exactly the expected diagnostics, and in
// either form of the report no library names and no key codes.
inline void checkFixture(const Case& c) {
  sim::resetHost();
  const auto report =
      checkText(std::string(c.file) + std::string(catalogue) + std::string(pointerCatalogue));
  expectDiagnostics(report, c.expected);
  EXPECT_EQ(corvantide::test::implementationWordsIn(formatText("Corvantide.ini", report) +
                                                    formatJson("Corvantide.ini", report)),
            std::vector<std::string>{});
}

}  // namespace corvantide::check::fixtures
