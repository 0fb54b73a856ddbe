#pragma once
// The real file operations behind the host seam's fileState, renameNoReplace, readWholeFile,
// writeWholeFile and fileStamp, for the hosts that use the real files (the simulated host, the
// benchmarks' host, the allocation test's host). One interface in both builds: POSIX calls on
// Linux, the plugin's own Win32 binding on Windows.
#include "host/host.h"

namespace corvantide::hostfiles {

host::FileState fileState(const char* path);
bool renameNoReplace(const char* from, const char* to);
bool readWholeFile(const char* path, host::ReadStorage& into);
bool writeWholeFile(const char* path, const char* data, std::size_t size);
std::optional<host::FileStamp> fileStamp(const char* path);

}  // namespace corvantide::hostfiles
