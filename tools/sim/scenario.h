#pragma once
// Scenarios for corvantide-sim: a small line language that plays a game session against the
// plugin in a simulated host. One command a line (scenarioCommands below, with their words);
// blank lines and text after "#" are ignored. The plugin is loaded (its script registered) before
// the first command; it loads its configuration at the first frame.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvantide::simtool {

enum class CommandKind {
  frameTime,
  clock,
  handles,
  frames,
  wait,
  key,
  tap,
  pad,
  hold,
  switchPlugin,
  holdLists,
  writeIni,
  deleteIni,
  printLog,
  unload,
};

// One command of the language: the word that starts its line, what follows it, and what it does.
// The parser knows the commands by this table, and --help lists it, so the two cannot differ.
struct CommandSpec {
  std::string_view name;
  CommandKind kind;
  std::string_view arguments;
  std::string_view effect;
};
extern const std::span<const CommandSpec> scenarioCommands;

struct Command {
  CommandKind kind = CommandKind::frames;
  int line = 0;                        // 1-based line in the scenario text
  std::vector<std::uint32_t> numbers;  // counts, times, handles, key codes, button index
  bool down = false;                   // key, pad; switch: on
  std::string text;                    // write-ini: the file content; key/tap: the key name
  std::string source;                  // the command as written (escaped), for the trace
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<std::string> error;  // "LINE: message"
};

// The most host frames one scenario may run (about 4.6 hours of game time at 16 ms a frame), so
// that a mistyped count ends with a message rather than hours of waiting.
inline constexpr std::uint64_t maxScenarioFrames = 1'000'000;

// Whether a command presses keys or buttons. The plugin reads none in its first frame (it loads
// the file then), so before any frame has run such a command runs that frame first.
bool pressesKeysOrButtons(CommandKind kind);

// The most frames "hold-lists" takes at `frameMs` a frame: each of the forty once-lists held
// until the first frame past its level's second, and let go.
std::uint64_t holdListsFrames(std::uint64_t frameMs);

// Reads a scenario. Words of the scenario that an error message shows are escaped and cut to a
// readable length, so a message can never drive the terminal.
ParseResult parseScenario(std::string_view text);

// True for a file that is a configuration file rather than a scenario: named *.ini (in any letter
// case), or its first line that is not blank is a section header (no command starts with "[").
// A player who drops Corvantide.ini onto the simulator means a dry run of it.
bool isConfigurationFile(std::string_view fileName, std::string_view text);

// The scenario run when none is given: the whole plugin on the default file.
extern const std::string_view defaultScenario;

}  // namespace corvantide::simtool
