/*
 * Answers the host calls of the frame code from a few static variables: the last hash and the last
 * push are remembered for the native call that follows, and waits alone move the clock. Waits,
 * native calls, key reads and clock reads are also recorded while a list is set; file operations
 * go to hostfiles.
 */
#include "bench/frame_host.h"

#include <string>

#include "host/fixed_natives.h"
#include "host/host.h"
#include "platform/sim/host_files.h"

namespace corvantide::bench::framehost {

std::array<bool, 256> padDown{};

namespace {
std::vector<Op>* recording = nullptr;
std::uint64_t pendingHash = 0, lastPush = 0, resultSlot = 0;
std::uint32_t clock = 0;

void record(char kind, std::uint64_t value) {
  if (recording != nullptr) [[unlikely]]
    recording->push_back({kind, value});
}
}  // namespace

// Appends without clearing, and `ops` has to outlive the recording because just its address is
// kept.
void startRecording(std::vector<Op>& ops) { recording = &ops; }
void stopRecording() { recording = nullptr; }

}  // namespace corvantide::bench::framehost

namespace corvantide::host {

using namespace bench::framehost;

void scriptWait(std::uint32_t ms) {
  record('w', ms);
  // A wait of 0 stands for one frame and adds 16 ms; a wait of 250 adds 250.
  clock += ms == 0 ? 16 : ms;
}
void nativeInit(std::uint64_t hash) {
  record('i', hash);
  pendingHash = hash;
}
void nativePush64(std::uint64_t value) {
  record('p', value);
  lastPush = value;
}
std::uint64_t* nativeCall() {
  record('c', pendingHash);
  // The control id must be the last value pushed. The mask keeps the index within the 256 entries,
  // so 300 reads entry 44.
  resultSlot = pendingHash == isControlPressed.hash && padDown[lastPush & 0xFF] ? 1 : 0;
  // The next call overwrites this slot, so a result has to be read before then.
  return &resultSlot;
}
std::int16_t asyncKeyState(std::uint32_t virtualKey) {
  record('k', virtualKey);
  return 0;
}
std::int16_t keyScan(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
  // Bit 0x100 marks shift, as in VkKeyScan: 'a' gives 0x41 and 'A' gives 0x141.
  if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(0x100 | c);
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c);
  return -1;
}
std::uint32_t tickCount() {
  record('t', 0);  // the frames and their floor run at different times
  return clock;
}

const std::string configPath = "./Corvantide.ini";
FileState fileState(const char* path) { return hostfiles::fileState(path); }
bool renameNoReplace(const char* from, const char* to) {
  return hostfiles::renameNoReplace(from, to);
}
bool makeReadOnly(void*, std::size_t) { return false; }  // nothing to guard against here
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
