#pragma once
// Where the configuration file is and how its bytes are read.
#include <optional>
#include <string>
#include <string_view>

namespace corvantide {

// The configuration file, relative to the host process's working directory (not the plugin's):
// ".\\Corvantide.ini" on Windows, "./Corvantide.ini" elsewhere. Each platform binding defines it
// beside its file operations.
extern const std::string configPath;

// Reads the whole file at `path` as bytes. Returns nothing if it cannot be opened or read (a
// folder of that name included). Line ends are left as they are; forEachLine handles CR LF.
std::optional<std::string> readConfigFile(const std::string& path);

}  // namespace corvantide
