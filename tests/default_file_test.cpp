/*
 * Checks the configuration file that is written when none exists: its exact bytes, its layout, and
 * what is left behind when the disk or the folder refuses. Some tests call
 * writeDefaultConfiguration alone; others go through loadConfiguration, which writes a missing
 * file and then reads it into the shared settings, names and lists. The file is opened by its bare
 * name, so the tests rely on the scratch folder being the working folder.
 */
#include "config/default_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config_file.h"
#include "config/settings.h"
#include "config/text.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/loader.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sha256.h"

namespace corvantide {
namespace {

namespace fs = std::filesystem;

// Returns owning strings because a caller may pass a temporary, as LayoutLandmarks does; views
// into it would dangle once that statement ends.
std::vector<std::string> fileLines(const std::string& text) {
  std::vector<std::string> lines;
  forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

class DefaultFile : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
  test::ScratchDir dir;
};

TEST_F(DefaultFile, WrittenFileIsTheKnownText) {
  writeDefaultConfiguration();
  const auto bytes = test::readFile("Corvantide.ini");
  // The size shows a lost or added piece at a glance, where a digest only says that something
  // differs.
  EXPECT_EQ(bytes.size(), 513357u);
  EXPECT_EQ(test::sha256Hex(bytes),
            "34aebd9d8080d8c52b709e0518ebe96d352defeb4cde59084bdbd447704f40e5");
  EXPECT_FALSE(fs::exists("Corvantide.ini.tmp"));
}

TEST_F(DefaultFile, LayoutLandmarks) {
  const auto lines = fileLines(std::string(defaultConfigurationText));
  // An ASSERT, since the fixed indexes below would otherwise read past the end of a shorter list.
  ASSERT_EQ(lines.size(), 6860u);
  EXPECT_EQ(lines[0], "[Settings]");
  EXPECT_EQ(lines[31], "[HASH_ONCE_B10]");
  EXPECT_EQ(lines[32], "");
  EXPECT_EQ(lines[33], "");
  EXPECT_EQ(lines[94], "[HASH_ONCE_A10]");
  EXPECT_EQ(lines[95], "");
  EXPECT_EQ(lines[96], "[BUILTIN]");
  EXPECT_EQ(lines[97], " CEIL(float value)=0x11E019C8F43ACC8A");
  EXPECT_EQ(lines[6857], " SET_ZONE_ENABLED(int zoneId, BOOL toggle)=0xBA5ECEEA120E5611");
  EXPECT_EQ(lines[6858], "");
  EXPECT_EQ(lines[6859], "");
  std::size_t entries = 0, headers = 0, invokes = 0;
  // Index 96 is the "[BUILTIN]" header, so the settings and call sections above it are not
  // counted.
  for (std::size_t i = 96; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (line.empty()) continue;
    if (line.front() == '[') {
      ++headers;
      continue;
    }
    ++entries;
    SCOPED_TRACE(line);
    ASSERT_EQ(line[0], ' ');
    ASSERT_NE(line[1], ' ');
    const auto equals = line.find("=0x");
    ASSERT_NE(equals, std::string::npos);
    // The 3 is the length of "=0x"; the remaining 16 are the hash digits. For the CEIL line the
    // "=" is at index 18 and the size is 37, so 37 - 18 - 3 = 16.
    EXPECT_EQ(line.size() - equals - 3, 16u);
    if (line.find(" { return invoke<") != std::string::npos) ++invokes;
  }
  // The loop sees 6860 - 96 = 6764 lines; 6673 entries and 45 headers leave 46 blank ones.
  EXPECT_EQ(entries, 6673u);
  EXPECT_EQ(headers, 45u);
  EXPECT_EQ(invokes, 48u);
}

TEST_F(DefaultFile, NeverReplacesAnExistingFile) {
  test::writeFile("Corvantide.ini", "[Settings]\nmodactivatekey=F9\n");
  writeDefaultConfiguration();
  EXPECT_EQ(test::readFile("Corvantide.ini"), "[Settings]\nmodactivatekey=F9\n");
  EXPECT_FALSE(fs::exists("Corvantide.ini.tmp"));
}

TEST_F(DefaultFile, StaleTemporaryFileIsOverwritten) {
  test::writeFile("Corvantide.ini.tmp", "half a file from a crash");
  writeDefaultConfiguration();
  // The full size shows that the old content was replaced and not added to.
  EXPECT_EQ(test::readFile("Corvantide.ini").size(), 513357u);
  EXPECT_FALSE(fs::exists("Corvantide.ini.tmp"));
}

TEST_F(DefaultFile, FullDiskLeavesNoFileAndTheNextLoadRetries) {
  {
    // The limit is below the 513357 bytes of the file, so the write fails partway. The inner block
    // ends it before the second load, which needs the whole size.
    test::FileSizeLimit limit(100000);
    loadConfiguration();
  }
  EXPECT_FALSE(fs::exists("Corvantide.ini"));
  EXPECT_FALSE(fs::exists("Corvantide.ini.tmp"));
  EXPECT_EQ(settings.modActivateKey, 0u);  // nothing could be read: the plugin stays off
  EXPECT_TRUE(names.empty());

  loadConfiguration();
  EXPECT_EQ(test::sha256Hex(test::readFile("Corvantide.ini")),
            "34aebd9d8080d8c52b709e0518ebe96d352defeb4cde59084bdbd447704f40e5");
  // The same number as the entries in LayoutLandmarks, so no name occurs twice in the default
  // file.
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(settings.modActivateKey, vkF5);
}

TEST_F(DefaultFile, ReadOnlyFolderWritesNothingAndLoadsNothing) {
  // Without write permission the folder can be searched and listed, but no file can be created in
  // it.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // Permission bits do not stop a privileged user, so the load has to run without privileges. The
  // status is 0 when the lambda returns true.
  const int status = test::runUnprivileged([] {
    test::resetPluginState();
    loadConfiguration();
    return !fs::exists("Corvantide.ini") && !fs::exists("Corvantide.ini.tmp") &&
           settings.modActivateKey == 0 && names.empty() && loopList.empty();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(DefaultFile, ExistenceTestDeniedDoesNotWrite) {
  // A folder we may not search: the existence test fails with "access denied", not "absent".
  fs::permissions(dir.path(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  const int status = test::runUnprivileged([] {
    test::resetPluginState();
    loadConfiguration();
    return settings.modActivateKey == 0 && names.empty();
  });
  EXPECT_EQ(status, 0);
  // Listing the folder needs read permission, so it is given back before the check that nothing
  // was written.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace corvantide
