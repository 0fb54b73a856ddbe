/*
 * Converts UTF-8 names to UTF-16 for paths and file opening, and paths back.
 */
#include <cstdio>

#include "platform/windows/utf16.h"
#include "tools/common/paths.h"

namespace corvantide::tools {

using win32::utf16FromUtf8;
using win32::utf8FromUtf16;

std::filesystem::path pathFromUtf8(const std::string& path) { return utf16FromUtf8(path); }

std::string utf8FromPath(const std::filesystem::path& path) { return utf8FromUtf16(path.native()); }

std::FILE* openFile(const std::string& path, const char* mode) {
  // _wfopen wants the mode wide as well; both temporaries live until the call returns.
  return _wfopen(utf16FromUtf8(path).c_str(), utf16FromUtf8(mode).c_str());
}

}  // namespace corvantide::tools
