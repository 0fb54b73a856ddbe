// The page's binding of the host seam: the plugin's check in a browser, with no game, no files and
// no clock. Only the check runs there (the loader's and the script's operations are never
// called): the read of Corvantide.ini answers that there is no file, a one-letter key name is
// looked up in a US layout as the simulated host looks it up, and the clock stands at 0.
#include <cstdint>

#include "host/host.h"
#include "platform/sim/us_layout.h"

namespace corvantide::host {

namespace {
std::uint64_t resultSlot = 0;
}  // namespace

void scriptWait(std::uint32_t) {}
void nativeInit(std::uint64_t) {}
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() {
  resultSlot = 0;
  return &resultSlot;
}

bool openLogForFaults(const char*) { return false; }
bool writeLogAt(std::uint64_t, const char*, std::size_t) noexcept { return false; }
void closeLogForFaults() noexcept {}

const std::string configPath = "./Corvantide.ini";

std::int16_t asyncKeyState(std::uint32_t) { return 0; }
std::int16_t keyScan(char c) { return sim::usLayoutKeyScan(c); }
std::uint32_t tickCount() { return 0; }
bool makeReadOnly(void*, std::size_t) { return false; }

FileState fileState(const char*) { return FileState::absent; }
bool renameNoReplace(const char*, const char*) { return false; }
bool writeWholeFile(const char*, const char*, std::size_t) { return false; }
bool readWholeFile(const char*, ReadStorage&) { return false; }
std::optional<FileStamp> fileStamp(const char*) { return std::nullopt; }

}  // namespace corvantide::host
