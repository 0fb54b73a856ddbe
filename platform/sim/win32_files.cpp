// The simulated host's file operations when the simulator itself is built for Windows: the same
// two operations as posix_files.cpp (under its names), made by the plugin's own Win32 binding.
#include "platform/windows/win32_files.h"

#include "platform/sim/posix_files.h"

namespace corvantide::posix {

host::FileState fileState(const char* path) { return win32::fileState(path); }

bool renameNoReplace(const char* from, const char* to) { return win32::renameNoReplace(from, to); }

}  // namespace corvantide::posix
