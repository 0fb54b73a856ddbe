#include "config/config_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/out_of_memory.h"

namespace corvantide {

namespace {

template <class Text>
bool readWholeOpenFile(std::FILE* file, Text& text) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  // A first small read tells a readable file from a folder (which opens on some platforms but
  // cannot be read, and may report any size) before the size is trusted.
  char chunk[4096];
  auto got = std::fread(chunk, 1, sizeof chunk, file);
  if (std::ferror(file)) return false;
  // Then straight into the buffer at the size the file has now; the file may still change
  // meanwhile, so the read goes on to its real end either way.
  text.resize(std::max(got, size > 0 ? static_cast<std::size_t>(size) : 0));
  std::memcpy(text.data(), chunk, got);
  std::size_t filled = got;
  while (got != 0) {
    if (filled < text.size()) {
      got = std::fread(text.data() + filled, 1, text.size() - filled, file);
    } else {
      got = std::fread(chunk, 1, sizeof chunk, file);
      text.append(chunk, got);
    }
    if (std::ferror(file)) return false;
    filled += got;
  }
  text.resize(filled);
  return true;
}

template <class Text>
bool readOpenFile(std::FILE* file, Text& text) {
  // A file too large to hold cannot be read.
  return unlessMemoryRunsOut([&] { return readWholeOpenFile(file, text); }, [] { return false; });
}

template <class Text>
bool readPath(const std::string& path, Text& text) {
  // Binary reads: line ends are handled by forEachLine, the same way on every platform.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  return file && readOpenFile(file.get(), text);
}

}  // namespace

bool readConfigFile(const std::string& path, std::string& text) { return readPath(path, text); }
bool readConfigFile(const std::string& path, ConfigText& text) { return readPath(path, text); }
bool readConfigFile(std::FILE* file, std::string& text) { return readOpenFile(file, text); }

std::optional<std::string> readConfigFile(const std::string& path) {
  std::string text;
  if (!readConfigFile(path, text)) return std::nullopt;
  return text;
}

void trimConfigText(ConfigText& text) {
  // Kept for the next load at the size the file has (several times the default file at least),
  // freed when a much larger file once made it grow.
  constexpr std::size_t alwaysKept = 4 * 1024 * 1024;
  if (text.capacity() > alwaysKept && text.capacity() > 2 * text.size()) ConfigText().swap(text);
}

}  // namespace corvantide
