// The file operations of win32_files.h for UTF-8 paths, made with the wide calls. A file of its
// own, so that the plugin, whose path is ASCII, does not import them.
#include "platform/windows/utf16.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_files.h"

namespace corvantide::win32 {

host::FileState fileStateUtf8(const char* path) {
  const DWORD attributes = GetFileAttributesW(utf16FromUtf8(path).c_str());
  return stateFromAttributes(attributes,
                             attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0);
}

bool renameNoReplaceUtf8(const char* from, const char* to) {
  return MoveFileExW(utf16FromUtf8(from).c_str(), utf16FromUtf8(to).c_str(), 0) != 0;
}

}  // namespace corvantide::win32
