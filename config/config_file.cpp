#include "config/config_file.h"

#include <cstdio>
#include <memory>
#include <new>

namespace corvantide {

std::optional<std::string> readConfigFile(const std::string& path) try {
  // Binary reads: line ends are handled by forEachLine, the same way on every platform.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return std::nullopt;
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  std::rewind(file.get());
  std::string text;
  char chunk[65536];
  for (;;) {
    const auto got = std::fread(chunk, 1, sizeof chunk, file.get());
    // A folder opens on some platforms but cannot be read: that is a file that cannot be opened.
    if (std::ferror(file.get())) return std::nullopt;
    if (text.empty() && got == sizeof chunk && size > 0)
      text.reserve(static_cast<std::size_t>(size));
    text.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  return text;
} catch (const std::bad_alloc&) {
  return std::nullopt;  // a file too large to hold is a file that cannot be read
}

}  // namespace corvantide
