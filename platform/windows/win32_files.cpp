#include "platform/windows/win32_files.h"

#include "platform/windows/win32.h"

namespace corvantide::win32 {

host::FileState fileState(const char* path) {
  using host::FileState;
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

}  // namespace corvantide::win32
