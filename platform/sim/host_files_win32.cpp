// The file operations of platform/sim/host_files.h when the simulator itself is built for
// Windows: made by the plugin's own Win32 binding, through its wide calls, since the simulator's
// paths are UTF-8 (a folder may be named in any language).
#include "platform/sim/host_files.h"
#include "platform/windows/win32_files.h"

namespace corvantide::hostfiles {

host::FileState fileState(const char* path) { return win32::fileStateUtf8(path); }

bool renameNoReplace(const char* from, const char* to) {
  return win32::renameNoReplaceUtf8(from, to);
}

bool readWholeFile(const char* path, host::ReadStorage& into) {
  return win32::readWholeFile(path, into);
}

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  return win32::writeWholeFile(path, data, size);
}

std::optional<host::FileStamp> fileStamp(const char* path) { return win32::fileStamp(path); }

}  // namespace corvantide::hostfiles
