#pragma once
// Scenarios for corvantide-sim: a small line language that plays a game session against the
// plugin in the simulated host.
//
//   # a remark                  blank lines and text after "#" are ignored
//   frame-time MS               virtual time of one host frame (default 16)
//   clock MS                    set the tick count (e.g. 4294967000 to cross the wrap)
//   handles PED PLAYER VEHICLE  what the player-context natives answer (default 256 1 512)
//   frames N                    run N host frames
//   wait MS                     run frames until MS of virtual time have passed
//   key NAME down|up            a keyboard key (F1..F12, a letter or a digit), e.g. key F5 down
//   tap NAME                    key down for one frame, then up
//   pad B|Y|X|A down|up         a pad button
//   hold B|Y|X|A MS             pad button down, wait MS, pad button up
//   write-ini                   replace Corvantide.ini with the lines that follow, up to "end"
//   delete-ini                  remove Corvantide.ini
//   print-log                   print Corvantide.log as the last load wrote it
//   unload                      unload the plugin; the script never runs again
//
// The plugin is loaded (its script registered) before the first command; it loads its
// configuration at the first frame.
#include <cstdint>
#include <optional>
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
  writeIni,
  deleteIni,
  printLog,
  unload,
};

struct Command {
  CommandKind kind = CommandKind::frames;
  int line = 0;                        // 1-based line in the scenario text
  std::vector<std::uint32_t> numbers;  // counts, times, handles, key codes, button index
  bool down = false;                   // key, pad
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

// Reads a scenario. Words of the scenario that an error message shows are escaped and cut to a
// readable length, so a message can never drive the terminal.
ParseResult parseScenario(std::string_view text);

// The scenario run when none is given: the whole plugin on the default file.
extern const std::string_view defaultScenario;

}  // namespace corvantide::simtool
