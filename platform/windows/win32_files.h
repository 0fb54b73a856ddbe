#pragma once
// The file operations of the host seam made with Win32 calls: the plugin's own binding uses them,
// and so does the simulator when it is built for Windows.
#include "host/host.h"

namespace corvantide::win32 {

// What GetFileAttributesA finds at `path`; only a plain "not there" counts as absent.
host::FileState fileState(const char* path);
// MoveFileExA without replacing: false when anything exists at `to`.
bool renameNoReplace(const char* from, const char* to);

}  // namespace corvantide::win32
