#include "platform/windows/win32_files.h"

#include "platform/windows/win32.h"

namespace corvantide::win32 {

host::FileState stateFromAttributes(unsigned long attributes, unsigned long error) {
  using host::FileState;
  if (attributes != INVALID_FILE_ATTRIBUTES) return FileState::present;
  // Only a plain "not there" may lead to writing a file; access denied, a bad name, a device
  // error and the like could hide a file that is there.
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileState::absent
                                                                          : FileState::unknown;
}

host::FileState fileState(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return stateFromAttributes(attributes,
                             attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0);
}

bool renameNoReplace(const char* from, const char* to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything exists at `to`.
  return MoveFileExA(from, to, 0) != 0;
}

}  // namespace corvantide::win32
