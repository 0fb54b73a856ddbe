// The Win32 half of the host seam: keys, keyboard layout, tick count and files, all through the
// ordinary import table.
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

FileState fileState(const char* path) { return win32::fileState(path); }

bool renameNoReplace(const char* from, const char* to) { return win32::renameNoReplace(from, to); }

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  return win32::writeWholeFile(path, data, size);
}

std::optional<FileStamp> fileStamp(const char* path) { return win32::fileStamp(path); }

}  // namespace corvantide::host
