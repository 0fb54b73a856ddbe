// The host seam bound to a host whose operations do nothing, for the benchmarks: native calls
// cost only the call itself, so a measured figure is the plugin's own work. File operations are
// the real POSIX ones (platform/sim/host_files.h).
#include "bench/null_host.h"

#include <cstdint>

#include "host/host.h"
#include "platform/sim/host_files.h"

namespace corvantide::bench {
std::uint32_t nullHostClock = 0;
}  // namespace corvantide::bench

namespace corvantide::host {

namespace {
std::uint64_t resultSlot = 0;  // every native answers 0
}  // namespace

void scriptWait(std::uint32_t) {}
void nativeInit(std::uint64_t) {}
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() { return &resultSlot; }

std::int16_t asyncKeyState(std::uint32_t) { return 0; }
std::int16_t keyScan(char c) {
  // A US layout: letters are their capital's code, as the simulated host answers.
  if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(0x100 | c);
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c);
  return -1;
}
std::uint32_t tickCount() { return bench::nullHostClock; }

const std::string configPath = "./Corvantide.ini";
bool makeReadOnly(void*, std::size_t) { return false; }  // nothing to guard against here
FileState fileState(const char* path) { return hostfiles::fileState(path); }
bool renameNoReplace(const char* from, const char* to) {
  return hostfiles::renameNoReplace(from, to);
}
bool readWholeFile(const char* path, ReadStorage& into) {
  return hostfiles::readWholeFile(path, into);
}
bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  return hostfiles::writeWholeFile(path, data, size);
}
std::optional<FileStamp> fileStamp(const char* path) { return hostfiles::fileStamp(path); }
// Nothing faults here: the log is never kept open for faults.
bool openLogForFaults(const char*) { return false; }
bool writeLogAt(std::uint64_t, const char*, std::size_t) noexcept { return false; }
void closeLogForFaults() noexcept {}

}  // namespace corvantide::host
