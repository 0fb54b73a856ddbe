#pragma once
// The files corvantide-sim touches for the scenario: the scenario itself, and Corvantide.ini
// replaced or removed between frames. Every failure comes back as a message for the player.
#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace corvantide::simtool {

// The largest scenario read: a scenario is a few lines; anything near this is a mistake.
inline constexpr std::size_t maxScenarioBytes = 16 << 20;

struct ScenarioText {
  std::string text;
  std::optional<std::string> error;  // why it could not be read
};

// Reads a scenario file. Only a regular file is read, so a folder, a FIFO or a device gets an
// answer at once instead of a hang or an endless read. The path is UTF-8.
ScenarioText readScenarioFile(const std::string& path);
// Reads a scenario from a stream (standard input), up to maxScenarioBytes.
ScenarioText readScenarioStream(std::istream& in);

// Replaces ./Corvantide.ini with `text`, whole or not at all: the text goes to a file beside it
// that then takes its name, so a full disk never leaves half a file for the plugin to load.
std::optional<std::string> replaceConfigFile(const std::string& text);
// Removes ./Corvantide.ini; one that is not there is no failure.
std::optional<std::string> removeConfigFile();

}  // namespace corvantide::simtool
