/*
 * Checks how ini text becomes settings, and how a key name becomes a virtual-key code and back.
 * readSettings returns the key name but writes the on/off default into the shared settings object,
 * so its tests set that object first. The key tests start from a reset simulated host, because a
 * letter's code comes from the host's keyboard layout. The same names go through several lookups,
 * which must agree on what is usable and when F5 stands in.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/sim_host.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

// The file field holds the ini text itself, not a path. An empty keyName means no usable
// modactivatekey value was found.
struct SettingsCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* file;
  const char* keyName;
  bool enabled;
};

class SettingsPass : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsPass, ReadsTheLastValueOfEachKey) {
  const auto& c = GetParam();
  // A text without a defaultenabled line leaves the old value standing, so a true from an earlier
  // case would leak into this one.
  settings = Settings{};
  EXPECT_EQ(readSettings(c.file), c.keyName);
  EXPECT_EQ(settings.defaultEnabled, c.enabled);
}

// Keys and headers must match in case, but the value true may be written in any of the cases
// shown. A later line replaces an earlier one even when its value is not true: true followed by
// yes ends as false.
const SettingsCase settingsCases[] = {
    {"Plain", "[Settings]\nmodactivatekey=F9\ndefaultenabled=true\n", "F9", true},
    {"CrLf", "[Settings]\r\nmodactivatekey=F9\r\ndefaultenabled=TRUE\r\n", "F9", true},
    {"LowerCaseHeaderIsNotSettings", "[settings]\nmodactivatekey=F9\ndefaultenabled=true\n", "",
     false},
    {"IndentedHeaderIsNotAHeader", "  [Settings]\nmodactivatekey=F9\n", "", false},
    {"SemicolonEndsValue", "[Settings]\nmodactivatekey=F9 ; the F9 key\n", "F9", false},
    {"ValueStartingWithSemicolonIsEmpty", "[Settings]\nmodactivatekey=;F9\n", "", false},
    {"BlanksAroundKeyAndValue", "[Settings]\n \tdefaultenabled \t= True \t\n", "", true},
    {"OnlyTrueMeansOn", "[Settings]\ndefaultenabled=1\n", "", false},
    {"YesMeansOff", "[Settings]\ndefaultenabled=true\ndefaultenabled=yes\n", "", false},
    {"EmptyValueMeansOff", "[Settings]\ndefaultenabled=true\ndefaultenabled=\n", "", false},
    {"KeyIsCaseSensitive", "[Settings]\nModActivateKey=F9\nmod activate key=F8\n", "", false},
    {"KeyBeforeFirstHeaderIgnored", "modactivatekey=F9\n[Settings]\n", "", false},
    {"KeyUnderLoopIgnored", "[Settings]\n[HASH_LOOP]\nmodactivatekey=F9\n", "", false},
    {"TwoSettingsSectionsLastWins",
     "[Settings]\nmodactivatekey=F6\n[X]\n[Settings]\nmodactivatekey=F7\n", "F7", false},
    {"HeaderContainingSettingsCounts", "[HASH_LOOP] [Settings]\nmodactivatekey=F9\n", "F9", false},
    // The pass reads what it is given: the loader gives it the text after a byte-order mark.
    {"ByteOrderMarkLeftInTheTextHidesHeader", "\xEF\xBB\xBF[Settings]\nmodactivatekey=F9\n", "",
     false},
    {"FirstEqualsSplits", "[Settings]\nmodactivatekey==F9\n", "=F9", false},
    {"LineWithoutEqualsSkipped", "[Settings]\nmodactivatekey F9\n", "", false},
};
INSTANTIATE_TEST_SUITE_P(Files, SettingsPass, ::testing::ValuesIn(settingsCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SettingsPass, DefaultEnabledIsLeftAsItWasWithoutALine) {
  // Settings{} starts this as false, so only true can tell a value left alone from one reset to
  // its default.
  settings.defaultEnabled = true;
  readSettings("[Settings]\nmodactivatekey=F5\n");
  EXPECT_TRUE(settings.defaultEnabled);
}

TEST(KeyNameToVirtualKey, NamesGiveTheirCodesAndEverythingElseF5) {
  sim::resetHost();
  // F1 to F12 run upwards from 0x70, so F9 is 0x70 + 8 = 0x78. Blanks are dropped even inside a
  // name, and a single letter gives its capital's code, yet a lower-case f9 falls back to 0x74.
  const struct {
    const char* name;
    std::uint32_t code;
  } cases[] = {
      {"", 0x74},      {"F1", 0x70},  {"F5", 0x74},    {"F9", 0x78},     {"F10", 0x79},
      {"F12", 0x7B},   {"F 1", 0x70}, {" F1\t", 0x70}, {"F\v1\r", 0x70}, {"f5", 0x74},
      {"f9", 0x74},    {"F0", 0x74},  {"F13", 0x74},   {"F01", 0x74},    {"ESC", 0x74},
      {"Space", 0x74}, {"12", 0x74},  {"-", 0x74},     {"k", 0x4B},      {"K", 0x4B},
      {"a", 0x41},     {"Z", 0x5A},   {"7", 0x37},     {"0", 0x30},      {" 7 ", 0x37},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyNameToVirtualKey(c.name), c.code) << '"' << c.name << '"';
}

TEST(ReadKeyName, TellsAnUnusableNameFromTheNameF5) {
  sim::resetHost();
  EXPECT_EQ(readKeyName("F5"), 0x74u);
  EXPECT_EQ(readKeyName(" F 5 "), 0x74u);
  EXPECT_EQ(readKeyName("k"), 0x4Bu);
  EXPECT_EQ(readKeyName("7"), 0x37u);
  // The name f5 is refused here although keyNameToVirtualKey gives 0x74 for it: that code is the
  // fallback, not a match.
  for (const char* unusable : {"", " ", "f5", "F0", "F13", "F01", "ESC", "-", "12"})
    EXPECT_EQ(readKeyName(unusable), std::nullopt) << '"' << unusable << '"';
}

TEST(ResolveKeyName, SaysWhetherTheKeyboardLayoutWasAsked) {
  const struct {
    const char* name;
    bool usedLayout;
  } cases[] = {{"k", true}, {" Z\t", true}, {"F5", false}, {"f5", false},  {"7", false},
               {"", false}, {"kk", false},  {"-", false},  {"F1 2", false}};
  for (const auto& c : cases) {
    // Clears the trace for each name; otherwise the scan made for Z would still be found when F5
    // is checked.
    sim::resetHost();
    const auto key = resolveKeyName(c.name);
    EXPECT_EQ(key.usedLayout, c.usedLayout) << '"' << c.name << '"';
    // The answer agrees with what the host was asked.
    const bool asked = std::any_of(sim::trace().begin(), sim::trace().end(),
                                   [](const auto& op) { return op.kind == sim::OpKind::keyScan; });
    EXPECT_EQ(asked, c.usedLayout) << '"' << c.name << '"';
    // These lookups scan the layout for letters too, so they come after the trace has been
    // examined.
    EXPECT_EQ(key.code, readKeyName(c.name)) << '"' << c.name << '"';
    EXPECT_EQ(virtualKeyOf(key), keyNameToVirtualKey(c.name)) << '"' << c.name << '"';
  }
}

TEST(KeyNameToVirtualKey, LetterMissingFromTheLayoutGivesItsAnswerNotF5) {
  sim::resetHost();
  sim::controls().usLayout = false;  // the layout has no key for any letter
  // The fallback to F5 depends on the form of the name, not on whether the layout has the letter.
  EXPECT_EQ(keyNameToVirtualKey("q"), 0xFFu);
  EXPECT_EQ(keyNameToVirtualKey("7"), 0x37u);  // digits do not ask the layout
}

// The tools name the on/off key the loader set: every name the plugin reads names its own code
// again (US layout), and no other code has a name.
TEST(KeyCodeName, NamesTheCodeOfEveryUsableKeyNameAndNoOther) {
  // Also restores the layout if an earlier test switched it off.
  sim::resetHost();
  std::vector<std::string> usable;
  for (int n = 1; n <= 12; ++n) usable.push_back("F" + std::to_string(n));
  for (char c = '0'; c <= '9'; ++c) usable.emplace_back(1, c);
  for (char c = 'A'; c <= 'Z'; ++c) usable.emplace_back(1, c);
  std::vector<bool> named(256);
  for (const auto& name : usable) {
    const auto code = readKeyName(name);
    // Stops the test before an empty result is dereferenced and used as an index into named.
    ASSERT_TRUE(code) << name;
    EXPECT_EQ(keyCodeName(*code), name);
    named[*code] = true;
  }
  // The 48 usable names have distinct codes, since each reads back as itself, which leaves 208
  // codes to check here.
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (named[code]) continue;
    EXPECT_EQ(keyCodeName(code), "") << code;
  }
}

}  // namespace
}  // namespace corvantide
