// The simulated host's file operations when the simulator itself is built for Windows: the same
// two operations as posix_files.cpp (and under its names), made with Win32 calls, as the plugin
// makes them in the game.
#include "platform/sim/posix_files.h"
#include "platform/windows/win32.h"

namespace corvantide::posix {

host::FileState fileState(const char* path) {
  using host::FileState;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return FileState::present;
  const DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileState::absent
                                                                          : FileState::unknown;
}

bool renameNoReplace(const char* from, const char* to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything exists at `to`.
  return MoveFileExA(from, to, 0) != 0;
}

}  // namespace corvantide::posix
