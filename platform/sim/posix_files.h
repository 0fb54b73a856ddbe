#pragma once
// The file operations of the host seam on POSIX systems, for hosts that use the real files.
#include "runtime/host.h"

namespace corvantide::posix {

host::FileState fileState(const char* path);
bool renameNoReplace(const char* from, const char* to);

}  // namespace corvantide::posix
