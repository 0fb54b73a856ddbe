/*
 * Checks loadConfiguration() end to end: a test puts Corvantide.ini in a scratch folder, or leaves
 * it out, loads, and then looks at the shared state the load fills, which is the settings, the
 * loop list, the once lists and the two native tables. That state outlasts a load, so tests that
 * load twice can tell what is replaced, emptied or kept.
 */
#include "runtime/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/config_file.h"
#include "config/default_file.h"
#include "config/settings.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

namespace fs = std::filesystem;

class Loader : public ::testing::Test {
 protected:
  test::ScratchDir dir;

  // The loop list comes first, then the once lists in the order of onceLists, so a position
  // identifies a list.
  static std::vector<std::size_t> listSizes() {
    std::vector<std::size_t> sizes{loopList.size()};
    for (const auto& lists : onceLists)
      for (const auto& list : lists) sizes.push_back(list.size());
    return sizes;
  }
  // Returns copies, so a result taken before a reload can still be compared after the lists are
  // refilled.
  static std::vector<NativeCall> allCalls() {
    std::vector<NativeCall> calls(loopList);
    for (const auto& lists : onceLists)
      for (const auto& list : lists) calls.insert(calls.end(), list.begin(), list.end());
    return calls;
  }
};

TEST_F(Loader, MissingFileIsWrittenAndLoaded) {
  loadConfiguration();
  EXPECT_TRUE(fs::is_regular_file("Corvantide.ini"));
  EXPECT_EQ(settings.modActivateKey, 0x74u);
  EXPECT_FALSE(settings.defaultEnabled);
  // One loop list and 40 once lists; button B's come first, so B level n stands at index n.
  std::vector<std::size_t> expected(41, 0);
  expected[0] = 3;  // loop
  expected[1] = 1;  // B1
  expected[2] = 2;  // B2
  expected[3] = 1;  // B3
  EXPECT_EQ(listSizes(), expected);
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(signatures.size(), 6673u);
}

TEST_F(Loader, ReloadingAnUnchangedFileGivesTheSameLists) {
  loadConfiguration();
  const auto first = allCalls();
  const auto firstNames = names;
  loadConfiguration();
  EXPECT_EQ(allCalls(), first);
  EXPECT_TRUE(std::ranges::equal(names, firstNames));
  // Still 6673 and not twice that: a reload replaces the table instead of adding to it.
  EXPECT_EQ(signatures.size(), 6673u);
}

TEST_F(Loader, TheFileIsReadIntoABufferThatStartsOnACacheLine) {
  // The system's copy into a buffer 16 bytes past a cache line (where the heap puts a large
  // block) is several times slower: a plain std::string here would pass every other test.
  loadConfiguration();
  emptyConfiguration();
  const auto text = readNativeCatalogue();
  ASSERT_TRUE(text);
  ASSERT_GT(text->size(), 100'000u);  // the default file's bytes, not a short text in place
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text->data()) % 64, 0u);
}

TEST_F(Loader, ExistingFileIsNeverModified) {
  // The CRLF line ends and the capital in "True" would show up in the byte comparison if a load
  // rewrote the file in a normalised form.
  const std::string text =
      "[Settings]\r\nmodactivatekey=F6\r\ndefaultenabled=True\r\n"
      "[HASH_ONCE_A9]\r\nX(1)\r\n[NS]\r\n X(int a)=0x1\r\n";
  test::writeFile("Corvantide.ini", text);
  loadConfiguration();
  EXPECT_EQ(test::readFile("Corvantide.ini"), text);
  EXPECT_EQ(settings.modActivateKey, 0x75u);
  EXPECT_TRUE(settings.defaultEnabled);
  EXPECT_EQ(onceList(Button::A, 9).size(), 1u);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(Loader, EditsTakeEffectAtTheNextLoad) {
  test::writeFile(
      "Corvantide.ini",
      "[Settings]\nmodactivatekey=F5\n[HASH_ONCE_A9]\nX(1)\nX(2)\n[NS]\n X(int a)=0x1\n");
  loadConfiguration();
  EXPECT_EQ(onceList(Button::A, 9).size(), 2u);
  test::writeFile("Corvantide.ini",
                  "[Settings]\nmodactivatekey=F6\n[HASH_ONCE_A9]\nX(2)\n[NS]\n X(int a)=0x1\n");
  EXPECT_EQ(settings.modActivateKey, 0x74u);  // nothing changes until the load
  loadConfiguration();
  EXPECT_EQ(settings.modActivateKey, 0x75u);
  // One call, not three: the new list replaces the old two. The assertion also guards the [0]
  // below.
  ASSERT_EQ(onceList(Button::A, 9).size(), 1u);
  EXPECT_EQ(onceList(Button::A, 9)[0].args, std::vector<std::string>{"2"});
}

TEST_F(Loader, FileWithoutKeyLineGivesF5AndKeepsDefaultEnabled) {
  // Set to true first, because false could not tell a kept value from one reset to false.
  settings.defaultEnabled = true;
  test::writeFile("Corvantide.ini", "[HASH_LOOP]\n");
  loadConfiguration();
  EXPECT_EQ(settings.modActivateKey, 0x74u);
  EXPECT_TRUE(settings.defaultEnabled);
}

TEST_F(Loader, FolderOfThatNameIsNotReplacedAndLoadsNothing) {
  fs::create_directory("Corvantide.ini");
  loadConfiguration();
  EXPECT_TRUE(fs::is_directory("Corvantide.ini"));
  EXPECT_FALSE(fs::exists("Corvantide.ini.tmp"));
  // No key at all, whereas a readable file without a key line gives F5.
  EXPECT_EQ(settings.modActivateKey, 0u);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(signatures.empty());
}

TEST_F(Loader, FileThatBecomesUnreadableEmptiesTablesAndKeepsTheKey) {
  test::writeFile("Corvantide.ini",
                  "[Settings]\nmodactivatekey=F7\n[HASH_LOOP]\nX()\n[NS]\n X()=0x1\n");
  loadConfiguration();
  // Makes sure there is something to lose, so the empty list below proves that the failed load
  // cleared it.
  ASSERT_EQ(loopList.size(), 1u);
  fs::permissions("Corvantide.ini", fs::perms::none);
  // Root can read a file whatever its permissions, so the load has to run as an ordinary user.
  const int status = test::runUnprivileged([] {
    loadConfiguration();
    return settings.modActivateKey == 0x76 && loopList.empty() && names.empty() &&
           signatures.empty();
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Loader, RemovedFileIsWrittenAgain) {
  test::writeFile("Corvantide.ini", "[Settings]\nmodactivatekey=F7\n");
  loadConfiguration();
  // This file has no catalogue, so the names found after the next load come from the default file.
  EXPECT_TRUE(names.empty());
  fs::remove("Corvantide.ini");
  loadConfiguration();
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(settings.modActivateKey, 0x74u);
}

}  // namespace
}  // namespace corvantide
