// The Win32 half of the host seam: keys, keyboard layout, tick count and files, all through the
// ordinary import table.
#include <string>

#include "platform/windows/win32.h"
#include "runtime/host.h"

namespace corvantide::host {

const std::string configPath = ".\\Corvantide.ini";

std::int16_t asyncKeyState(std::uint32_t virtualKey) {
  return GetAsyncKeyState(static_cast<int>(virtualKey));
}

std::int16_t keyScan(char c) { return VkKeyScanA(c); }

std::uint32_t tickCount() { return GetTickCount(); }

FileState fileState(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return FileState::present;
  // Only a plain "not there" may lead to writing a file; access denied, a bad name, a device
  // error and the like could hide a file that is there.
  const DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileState::absent
                                                                          : FileState::unknown;
}

bool renameNoReplace(const char* from, const char* to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything exists at `to`.
  return MoveFileExA(from, to, 0) != 0;
}

}  // namespace corvantide::host
