// The simulated host's files in memory (what the fuzzers load through) answer every file
// operation as the real working folder does, and a load through them touches no real file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/default_file.h"
#include "config/settings.h"
#include "exec/executor.h"
#include "host/host.h"
#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"
#include "runtime/loader.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

namespace fs = std::filesystem;

struct TextStorage final : host::ReadStorage {
  std::string bytes;
  char* resize(std::size_t size) override {
    bytes.resize(size);
    return bytes.data();
  }
};

// What a read answers: "no" or the bytes.
std::string readAnswer(const char* path) {
  TextStorage into;
  return host::readWholeFile(path, into) ? "[" + into.bytes + "]" : "no";
}

std::string stateAnswer(const char* path) {
  switch (host::fileState(path)) {
    case host::FileState::present: return "present";
    case host::FileState::absent: return "absent";
    case host::FileState::unknown: return "unknown";
  }
  return "?";
}

std::string stampAnswer(const char* path) {
  const auto stamp = host::fileStamp(path);
  return stamp ? std::to_string(stamp->size) : "none";
}

// A folder named `path`, in the folder or in the table.
void makeFolder(const char* path) {
  if (sim::usingMemoryFiles())
    sim::memoryFiles()[path] = sim::MemoryFile{true, {}};
  else
    fs::create_directory(path);
}

// Every file operation of the host in turn, each answer noted.
std::vector<std::string> fileOperations() {
  std::vector<std::string> answers;
  const auto note = [&](std::string what) { answers.push_back(std::move(what)); };
  note("state of a missing file: " + stateAnswer("./Corvantide.ini"));
  note("read of a missing file: " + readAnswer("./Corvantide.ini"));
  note("stamp of a missing file: " + stampAnswer("./Corvantide.ini"));
  note("fault log of a missing file: " +
       std::to_string(host::openLogForFaults("./Corvantide.log")));
  // Each answer is had before the next operation: the operands of a + are not sequenced.
  const bool written = host::writeWholeFile("./Corvantide.log", "abc\r\n\0z", 7);
  note("write: " + std::to_string(written));
  const auto state = stateAnswer("Corvantide.log");
  note("state: " + state + ", stamp: " + stampAnswer("./Corvantide.log"));
  note("read: " + readAnswer("./Corvantide.log"));
  const bool shorter = host::writeWholeFile("./Corvantide.log", "ab", 2);
  note("shorter write: " + std::to_string(shorter) + " " + readAnswer("./Corvantide.log"));
  note("fault log: " + std::to_string(host::openLogForFaults("./Corvantide.log")));
  note("write in place: " + std::to_string(host::writeLogAt(1, "X", 1)));
  note("write past the end: " + std::to_string(host::writeLogAt(4, "yz", 2)));
  host::closeLogForFaults();
  note("after the fault lines: " + readAnswer("./Corvantide.log"));
  note("write after close: " + std::to_string(host::writeLogAt(0, "Q", 1)));
  const bool renamed = host::renameNoReplace("./Corvantide.log", "./Corvantide.ini");
  const auto from = stateAnswer("./Corvantide.log");
  note("rename: " + std::to_string(renamed) + ", from " + from + ", to " +
       readAnswer("./Corvantide.ini"));
  host::writeWholeFile("./Corvantide.log", "new", 3);
  const bool over = host::renameNoReplace("./Corvantide.log", "./Corvantide.ini");
  const auto log = readAnswer("./Corvantide.log");
  note("rename over a file: " + std::to_string(over) + ", " + log + " " +
       readAnswer("./Corvantide.ini"));
  const bool missing = host::renameNoReplace("./missing", "./elsewhere");
  note("rename of a missing file: " + std::to_string(missing) + ", " + stateAnswer("./elsewhere"));
  makeFolder("folder");
  const auto folderState = stateAnswer("./folder");
  const auto folderRead = readAnswer("./folder");
  const bool folderWritten = host::writeWholeFile("./folder", "x", 1);
  const bool folderLog = host::openLogForFaults("./folder");
  const bool renamedOnto = host::renameNoReplace("./Corvantide.log", "./folder");
  note("folder: " + folderState + ", read " + folderRead + ", write " +
       std::to_string(folderWritten) + ", fault log " + std::to_string(folderLog) +
       ", rename onto it " + std::to_string(renamedOnto) + ", still " +
       stateAnswer("./Corvantide.log"));
  return answers;
}

TEST(MemoryFiles, EveryFileOperationAnswersAsTheFolderDoes) {
  std::vector<std::string> real;
  {
    test::ScratchDir dir;
    real = fileOperations();
  }
  test::ScratchDir dir;
  sim::useMemoryFiles(true);
  const auto inMemory = fileOperations();
  EXPECT_EQ(inMemory, real);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a real file was made";
  // The answers themselves, so that two hosts wrong alike do not pass.
  ASSERT_EQ(real.size(), 17u);
  EXPECT_EQ(real[6], "read: [abc\r\n" + std::string(1, '\0') + "z]");
  EXPECT_EQ(real[11], "after the fault lines: [aX" + std::string(2, '\0') + "yz]");
  EXPECT_EQ(real[7], "shorter write: 1 [ab]");
  EXPECT_EQ(real[13], "rename: 1, from absent, to [aX" + std::string(2, '\0') + "yz]");
  EXPECT_EQ(real[14], "rename over a file: 0, [new] [aX" + std::string(2, '\0') + "yz]");
  EXPECT_EQ(real[16],
            "folder: present, read no, write 0, fault log 0, rename onto it 0, still present");
}

// The plugin's own session through the table: the default file written when none is there, a
// log with a fault line, and nothing of it in the real folder.
TEST(MemoryFiles, ALoadWithAFaultLogsAsInTheFolderAndTouchesNoRealFile) {
  const std::string file =
      "[Settings]\nmodactivatekey=F6\n[HASH_LOOP]\nGET_PED_NEARBY_VEHICLES(ped, 5)\nNOT A CALL\n"
      "[NS]\n GET_PED_NEARBY_VEHICLES(Ped ped, int* sizeAndVehs)=0xCFF869CBFA210D82\n";
  const auto session = [&] {
    host::writeWholeFile("./Corvantide.ini", file.data(), file.size());
    loadConfiguration();
    const auto outcome = runLoopList();
    EXPECT_TRUE(outcome.fault.has_value());
    return readAnswer("./Corvantide.log");
  };
  std::string realLog;
  {
    test::ScratchDir dir;
    realLog = session();
  }
  test::startFresh();
  test::ScratchDir dir;
  sim::useMemoryFiles(true);
  const auto memoryLog = session();
  EXPECT_EQ(memoryLog, realLog);
  EXPECT_NE(memoryLog.find("GET_PED_NEARBY_VEHICLES faulted"), std::string::npos) << memoryLog;
  EXPECT_EQ(settings.modActivateKey, 0x75u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(MemoryFiles, AMissingFileGetsTheDefaultFileInTheTableOnly) {
  test::ScratchDir dir;
  sim::useMemoryFiles(true);
  loadConfiguration();
  EXPECT_EQ(readAnswer("Corvantide.ini"), "[" + std::string(defaultConfigurationText) + "]");
  EXPECT_EQ(names.size(), 6673u);
  EXPECT_EQ(settings.modActivateKey, 0x74u);
  // Its temporary, written by the C++ library, was taken into the table and left no file.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // A second load keeps the player's file as it is.
  sim::memoryFiles()["Corvantide.ini"].bytes = "[Settings]\nmodactivatekey=F7\n";
  loadConfiguration();
  EXPECT_EQ(settings.modActivateKey, 0x76u);
  EXPECT_EQ(readAnswer("Corvantide.ini"), "[[Settings]\nmodactivatekey=F7\n]");
}

// The real read: only a regular file, read whole, and a FIFO refused at once (opening one for
// reading would wait for a writer for ever).
TEST(HostFiles, OnlyARegularFileIsReadAndNothingIsWaitedOn) {
  test::ScratchDir dir;
  std::string large(100'000, 'x');
  large[4095] = '\0';
  large[70'000] = '\r';
  test::writeFile("large", large);
  test::writeFile("empty", "");
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_EQ(readAnswer("large"), "[" + large + "]");
  EXPECT_EQ(readAnswer("empty"), "[]");
  EXPECT_EQ(readAnswer("folder"), "no");
  EXPECT_EQ(readAnswer("fifo"), "no");
  EXPECT_EQ(readAnswer("missing"), "no");
}

}  // namespace
}  // namespace corvantide
