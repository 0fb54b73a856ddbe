/*
 * Converts paths without re-encoding, so bytes that are not valid UTF-8 survive too.
 */
#include <cstdio>

#include "tools/common/paths.h"

namespace corvantide::tools {

std::filesystem::path pathFromUtf8(const std::string& path) { return path; }

std::string utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* openFile(const std::string& path, const char* mode) {
  // Null on failure, with the reason in errno.
  return std::fopen(path.c_str(), mode);
}

}  // namespace corvantide::tools
