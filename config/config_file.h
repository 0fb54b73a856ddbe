#pragma once
// Where the configuration file is and how its bytes are read.
#include <cstdio>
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

// The buffer the loader and the readers read the file into, one read after the other: a load
// reads the file three times, and reusing one buffer spares the allocator and the page faults of
// three fresh half-megabyte blocks. A read replaces what the previous one left there.
std::string& configReadBuffer();
// Frees the buffer if it is much larger than the file it last held (and than a normal
// configuration file needs): after a huge file, a normal one does not keep its memory.
void trimConfigReadBuffer();

}  // namespace corvantide
