// Replays the fuzz seed corpora and every input a fuzzer ever failed on (fuzz/regressions/)
// through the fuzz targets' own checks, so each stays fixed in the normal suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/checks/config_check.h"
#include "fuzz/checks/frame_check.h"
#include "fuzz/checks/number_checks.h"
#include "tests/support/scratch_dir.h"
// The tools' checks, in a build with the tools (see tests/CMakeLists.txt).
#ifdef CORVANTIDE_WITH_CHECKER_CHECK
#include "fuzz/checks/checker_check.h"
#endif
#ifdef CORVANTIDE_WITH_SCENARIO_CHECK
#include "fuzz/checks/scenario_check.h"
#endif

namespace corvantide {
namespace {

namespace fs = std::filesystem;

const fs::path fuzzDir = CORVANTIDE_FUZZ_DIR;

// The files of the seed folder and of the regression folders of the given targets, sorted.
std::vector<fs::path> inputs(const std::string& seeds, std::initializer_list<const char*> targets) {
  std::vector<fs::path> files;
  std::vector<fs::path> folders{fuzzDir / "corpus" / seeds};
  for (const char* target : targets) folders.push_back(fuzzDir / "regressions" / target);
  for (const auto& folder : folders)
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, NumberReadingsAgreeWithTheCLibrary) {
  const auto files = inputs(
      "numbers", {"signed_decimal", "unsigned_decimal", "hex_literal", "float", "hash_text"});
  ASSERT_GT(files.size(), 50u);
  for (const auto& file : files) {
    const auto problem = fuzz::checkAllReadings(test::readFile(file));
    EXPECT_FALSE(problem) << file.filename() << ": " << *problem;
  }
}

// Replays every input of a target through its check, each in a fresh scratch folder.
template <class Check>
void replayInScratchFolders(const char* target, std::size_t atLeast, Check check) {
  const auto files = inputs(target, {target});
  ASSERT_GE(files.size(), atLeast);
  for (const auto& file : files) {
    const auto bytes = test::readFile(file);
    test::ScratchDir dir;
    const auto problem = check(bytes);
    EXPECT_FALSE(problem) << file.filename() << ": " << *problem;
  }
}

TEST(FuzzReplay, ConfigurationFilesKeepTheInvariants) {
  replayInScratchFolders(
      "config", 10, [](const std::string& bytes) { return fuzz::checkConfigurationInput(bytes); });
}

TEST(FuzzReplay, FrameLoopEventStreamsKeepTheInvariants) {
  replayInScratchFolders("frame_loop", 5,
                         [](const std::string& bytes) { return fuzz::checkFrameEvents(bytes); });
}

// The fuzzer runs input after input in one process, reusing what it can (the host's trace, the
// script fiber's stack): each run must see the same game whatever ran before it.
TEST(FuzzReplay, FrameLoopRunsDoNotDependOnTheRunBefore) {
  const auto files = inputs("frame_loop", {"frame_loop"});
  ASSERT_GE(files.size(), 5u);
  const auto run = [](const std::string& events) {
    test::ScratchDir dir;
    std::uint64_t fingerprint = 0;
    const auto problem = fuzz::checkFrameEvents(events, &fingerprint);
    EXPECT_FALSE(problem) << *problem;
    return fingerprint;
  };
  for (const auto& file : files) {
    const auto events = test::readFile(file);
    const auto alone = run(events);
    for (const auto& before : files) {
      run(test::readFile(before));
      EXPECT_EQ(run(events), alone) << file.filename() << " after " << before.filename();
    }
  }
}

#ifdef CORVANTIDE_WITH_CHECKER_CHECK
// The checker's fuzzer starts from the configuration corpus.
TEST(FuzzReplay, CheckerReportsKeepTheInvariants) {
  const auto files = inputs("config", {"checker"});
  ASSERT_GE(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    sim::resetHost();
    EXPECT_EQ(fuzz::checkCheckerInput(test::readFile(file)), std::nullopt);
  }
}

TEST(FuzzReplay, JsonReaderTellsValidFromInvalid) {
  for (const char* valid : {"{}", "{\"a\":[1,-2.5e3,true,null,\"\\u00e9\\n\"]}", " 0 "})
    EXPECT_TRUE(fuzz::isJsonValue(valid)) << valid;
  for (const char* invalid :
       {"", "{", "{\"a\":}", "{\"a\":1,}", "\"\x01\"", "\"\\x41\"", "01", "{} {}", "\"\\u12\""})
    EXPECT_FALSE(fuzz::isJsonValue(invalid)) << invalid;
}
#endif

#ifdef CORVANTIDE_WITH_SCENARIO_CHECK
TEST(FuzzReplay, ScenariosKeepTheInvariants) {
  for (const auto& file : inputs("scenario", {"scenario"})) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(fuzz::checkScenarioInput(test::readFile(file)), std::nullopt);
  }
}
#endif

}  // namespace
}  // namespace corvantide
