#include "config/config_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/out_of_memory.h"

namespace corvantide {

namespace {

// A text as the storage a read fills.
template <class Text>
class TextStorage final : public host::ReadStorage {
 public:
  explicit TextStorage(Text& text) : text_(text) {}
  char* resize(std::size_t size) override {
    text_.resize(size);
    return text_.data();
  }

 private:
  Text& text_;
};

template <class Text>
bool readPath(const std::string& path, Text& text) {
  // Binary reads: line ends are handled by forEachLine, the same way on every platform.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  return file && readConfigFile(file.get(), text);
}

}  // namespace

bool readOpenFile(std::FILE* file, host::ReadStorage& into) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  // A first small read tells a readable file from a folder (which opens on some platforms but
  // cannot be read, and may report any size) before the size is trusted.
  char chunk[4096];
  auto got = std::fread(chunk, 1, sizeof chunk, file);
  if (std::ferror(file)) return false;
  // Then straight into the storage at the size the file has now; the file may still change
  // meanwhile, so the read goes on to its real end either way.
  std::size_t room = std::max(got, size > 0 ? static_cast<std::size_t>(size) : 0);
  char* data = into.resize(room);
  std::memcpy(data, chunk, got);
  std::size_t filled = got;
  while (got != 0) {
    if (filled < room) {
      got = std::fread(data + filled, 1, room - filled, file);
    } else {
      got = std::fread(chunk, 1, sizeof chunk, file);
      if (got != 0) {
        room = filled + got;
        data = into.resize(room);
        std::memcpy(data + filled, chunk, got);
      }
    }
    if (std::ferror(file)) return false;
    filled += got;
  }
  into.resize(filled);
  return true;
}

// A file too large to hold cannot be read.
bool readConfigFile(std::FILE* file, std::string& text) {
  return unlessMemoryRunsOut(
      [&] {
        TextStorage storage(text);
        return readOpenFile(file, storage);
      },
      [] { return false; });
}

bool readConfigFile(const std::string& path, std::string& text) { return readPath(path, text); }

bool readConfigFile(const std::string& path, ConfigText& text) {
  return unlessMemoryRunsOut(
      [&] {
        TextStorage storage(text);
        return host::readWholeFile(path.c_str(), storage);
      },
      [] { return false; });
}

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
