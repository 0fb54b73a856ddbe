#pragma once
// Where the configuration file is and how its bytes are read.
#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace corvantide {

// The configuration file's path, as the host binding gives it.
using host::configPath;

// Reads the whole file at `path` as bytes. Returns nothing if it cannot be opened or read (a
// folder of that name included). Line ends are left as they are; forEachLine handles CR LF.
std::optional<std::string> readConfigFile(const std::string& path);

// The same into `text`, replacing its content and reusing its storage. Returns false (text then
// unspecified) if the file cannot be opened or read.
bool readConfigFile(const std::string& path, std::string& text);

// The same from a file opened for reading in binary mode (which the caller closes): for a tool
// that opens a path the way its platform names files.
bool readConfigFile(std::FILE* file, std::string& text);

// Reads an open file (binary mode; the caller closes it) to its real end into `into`, coping with
// a file that changes size while it is read and with a folder that opens but cannot be read.
// Returns false when a read fails; lets through what `into` throws. For a binding's readWholeFile
// and the tools.
bool readOpenFile(std::FILE* file, host::ReadStorage& into);

// Hands out storage that starts on a cache line. The system copies a file from its page-aligned
// cache; into a buffer that starts 16 bytes past a cache line (where the heap puts a large block)
// that copy ran six times slower than into an aligned one on the x86-64 machines we measure on
// (513 KB: about 200 us instead of 30), and it was the largest part of a load's time.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t alignment{64};
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, alignment); }
  template <class U>
  bool operator==(const CacheLineAllocator<U>&) const {
    return true;
  }
};

// The text of a file read whole by the plugin, in storage that starts on a cache line. The
// plugin's read goes through the host (host::readWholeFile): the platform opens its files its own
// way, and the simulated host can serve them from memory.
using ConfigText = std::basic_string<char, std::char_traits<char>, CacheLineAllocator<char>>;
bool readConfigFile(const std::string& path, ConfigText& text);

// Frees a kept text's storage if it is much larger than the file it last held (and than a normal
// configuration file needs): after a huge file, a normal one does not keep its memory.
void trimConfigText(ConfigText& text);

}  // namespace corvantide
