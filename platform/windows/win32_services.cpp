// The Win32 half of the host seam: keys, keyboard layout, tick count, page protection and files,
// all through the ordinary import table.
#include <cstdint>
#include <string>

#include "host/host.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_files.h"

namespace corvantide::host {

const std::string configPath = ".\\Corvantide.ini";

std::int16_t asyncKeyState(std::uint32_t virtualKey) {
  return GetAsyncKeyState(static_cast<int>(virtualKey));
}

std::int16_t keyScan(char c) { return VkKeyScanA(c); }

std::uint32_t tickCount() { return GetTickCount(); }

bool makeReadOnly(void* start, std::size_t bytes) {
  // Only whole pages inside the range: VirtualProtect itself would widen it to the pages around.
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::uintptr_t page = system.dwPageSize;
  if (page == 0) return false;
  const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
  if (to <= from) return false;
  DWORD previous = 0;
  return VirtualProtect(reinterpret_cast<void*>(from), to - from, PAGE_READONLY, &previous) != 0;
}

FileState fileState(const char* path) { return win32::fileState(path); }

bool renameNoReplace(const char* from, const char* to) { return win32::renameNoReplace(from, to); }

bool readWholeFile(const char* path, ReadStorage& into) { return win32::readWholeFile(path, into); }

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  return win32::writeWholeFile(path, data, size);
}

std::optional<FileStamp> fileStamp(const char* path) { return win32::fileStamp(path); }

namespace {
// Corvantide.log, kept open between loads for the lines of faults. Shared for reading, writing
// and deleting, so that the player can open, copy or delete it while the game runs.
HANDLE faultLog = INVALID_HANDLE_VALUE;
}  // namespace

bool openLogForFaults(const char* path) {
  closeLogForFaults();
  faultLog =
      CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return faultLog != INVALID_HANDLE_VALUE;
}

bool writeLogAt(std::uint64_t offset, const char* data, std::size_t size) noexcept {
  if (faultLog == INVALID_HANDLE_VALUE || size > 0xFFFFFFFFu) return false;
  // A positioned write on a handle opened for plain (synchronous) writes: one system call, no
  // lock of the plugin's or the C library's, no allocation.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD done = 0;
  return WriteFile(faultLog, data, static_cast<DWORD>(size), &done, &at) != 0 && done == size;
}

void closeLogForFaults() noexcept {
  if (faultLog != INVALID_HANDLE_VALUE) CloseHandle(faultLog);
  faultLog = INVALID_HANDLE_VALUE;
}

}  // namespace corvantide::host
