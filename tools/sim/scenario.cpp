/*
 * Turns scenario text into a list of checked commands, or an error naming the line it arose on.
 * parseScenario takes one line at a time: it cuts the remark, splits the rest into words, finds
 * the command in a static table and checks the arguments by kind. As it goes it tallies the host
 * frames the commands would run, at the frame time in force at that point, and refuses a scenario
 * longer than the limit. The body of write-ini skips all that and is gathered as raw text. A
 * separate test tells a configuration file from a scenario.
 */
#include "tools/sim/scenario.h"

#include <charconv>
#include <sstream>

#include "config/settings.h"
#include "natives/call_sections.h"
#include "natives/text.h"
#include "tools/common/quote.h"

namespace corvantide::simtool {

const std::string_view defaultScenario =
    R"(# The plugin on your file (the default file when there is none): it starts as the file says.
frames 3
# The on/off key the file names switches it on: the file is read again, "Mod Enabled" shows, and
# the script pauses 1 s.
switch on
wait 1000
# Switched on: the [HASH_LOOP] calls run every frame.
frames 3
# Each button and level whose section has lines, in turn: the button is held until the level
# shows, then let go, which runs that level's section.
hold-lists
frames 2
# The on/off key again switches it off ("Mod Disabled"); after the pause the rest of that frame
# runs, so the loop list runs once more.
switch off
wait 1000
frames 2
unload
)";

namespace {

// Parsing uses just the name and the kind from here; the argument column is descriptive, and the
// real counts are enforced in parseScenario's switch, so change both together. A new kind also
// needs a case there: without one, ok stays false and the command is dropped with no error.
constexpr CommandSpec commandTable[] = {
    {"frames", CommandKind::frames, "N", "run N host frames"},
    {"wait", CommandKind::wait, "MS", "run frames until MS of virtual time have passed"},
    {"key", CommandKind::key, "NAME down|up", "a keyboard key (F1..F12, a letter or a digit)"},
    {"tap", CommandKind::tap, "NAME", "a key down for one frame, then up"},
    {"pad", CommandKind::pad, "B|Y|X|A down|up", "a pad button"},
    {"hold", CommandKind::hold, "B|Y|X|A MS", "a pad button down for MS, then up"},
    {"switch", CommandKind::switchPlugin, "on|off",
     "tap the on/off key unless the plugin is on|off"},
    {"hold-lists", CommandKind::holdLists, "", "hold each button to each level with lines, let go"},
    {"frame-time", CommandKind::frameTime, "MS", "virtual time of one host frame (default 16)"},
    {"clock", CommandKind::clock, "MS", "set the tick count (4294967000 crosses the wrap)"},
    {"handles", CommandKind::handles, "PED PLAYER VEHICLE",
     "the player-context answers (default 256 1 512)"},
    {"write-ini", CommandKind::writeIni, "", "changes Corvantide.ini to the lines up to \"end\""},
    {"delete-ini", CommandKind::deleteIni, "", "changes Corvantide.ini: deletes it"},
    {"print-log", CommandKind::printLog, "", "print the last load's log (never written to disk)"},
    {"unload", CommandKind::unload, "", "unload the plugin; the script never runs again"},
};

const CommandSpec* findCommand(std::string_view name) {
  for (const auto& known : commandTable)
    if (known.name == name) return &known;
  return nullptr;
}

using tools::escaped;
using tools::quoted;

// The words are views into `line`, so they last only as long as its text does.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isCSpace(line[i])) ++i;
    const auto start = i;
    while (i < line.size() && !isCSpace(line[i])) ++i;
    // After trailing blanks the second scan finds nothing, so i equals start and no empty word is
    // added.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool readNumber(std::string_view word, std::uint32_t& value) {
  const auto* end = word.data() + word.size();
  const auto parsed = std::from_chars(word.data(), end, value);
  // The whole word must be the number: "12x" parses as 12 but stops short of the end, and
  // 4294967296 is out of range. A sign is refused too. `value` may have been changed even when
  // this returns false.
  return parsed.ec == std::errc{} && parsed.ptr == end;
}

// Key names as the on/off setting reads them; a name that setting would turn into F5 by default
// is an error here, so a typo in a scenario is not silently the on/off key.
std::optional<std::uint32_t> keyCode(std::string_view name) {
  const auto code = keyNameToVirtualKey(name);
  if (code == vkF5 && name != "F5") return std::nullopt;
  return code;
}

// The index is the place in "BYXA": B 0, Y 1, X 2, A 3. It is stored as the command's first
// number, so reordering the letters changes which button a scenario presses.
std::optional<std::uint32_t> buttonIndex(std::string_view name) {
  if (name.size() != 1) return std::nullopt;
  const auto at = std::string_view("BYXA").find(name[0]);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint32_t>(at);
}

}  // namespace

const std::span<const CommandSpec> scenarioCommands = commandTable;

// parseScenario counts one extra frame when such a command comes before any other frame has run. A
// new command that presses something must be listed here, or it falls to the default and that
// frame is not counted.
bool pressesKeysOrButtons(CommandKind kind) {
  switch (kind) {
    case CommandKind::key:
    case CommandKind::tap:
    case CommandKind::pad:
    case CommandKind::hold:
    case CommandKind::switchPlugin:
    case CommandKind::holdLists: return true;
    default: return false;
  }
}

std::uint64_t holdListsFrames(std::uint64_t frameMs) {
  // A hold ends at the first frame past its level's second; then one frame lets go.
  const std::uint64_t longestHold = maxLevel * 1000;
  // An upper bound: each of the 4 buttons at each level is charged for the longest hold, whether
  // or not its section has lines. If maxLevel were 3, with 16 ms frames, 3000 ms rounds up to 188
  // frames, plus 3 is 191, times 12 holds is 2292. frameMs must not be 0.
  return 4 * maxLevel * ((longestHold + frameMs - 1) / frameMs + 3);
}

bool isConfigurationFile(std::string_view fileName, std::string_view text) {
  const auto dot = fileName.rfind('.');
  if (dot != std::string_view::npos && fileName.size() - dot == 4) {
    std::string extension;
    for (const char c : fileName.substr(dot)) extension.push_back(asciiLower(c));
    if (extension == ".ini") return true;
  }
  // Left in place, the mark would be the first character of the first line and hide a '[' behind
  // it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  bool header = false;
  bool decided = false;
  forEachLine(text, [&](std::string_view line) {
    // Only the first line that isn't blank counts; later ones are passed over. Text with no such
    // line is not a configuration file.
    if (decided) return;
    line = trimBlanks(line);
    if (line.empty()) return;
    decided = true;
    header = line.front() == '[';
  });
  return header;
}

ParseResult parseScenario(std::string_view text) {
  ParseResult result;
  int lineNumber = 0;
  // Points into result.commands, whose growth could move the elements. It stays valid because no
  // command is added while it is set: each line up to "end" returns early.
  Command* openIni = nullptr;
  std::uint64_t frameMs = 16;  // as the host starts
  std::uint64_t frames = 0;    // the host frames the commands so far run
  // Frames that run until `ms` of virtual time have passed.
  const auto framesFor = [&](std::uint64_t ms) { return (ms + frameMs - 1) / frameMs; };
  const auto fail = [&](const std::string& message) {
    // The first error is kept, and the lines after it are skipped.
    if (!result.error) result.error = std::to_string(lineNumber) + ": " + message;
  };
  forEachLine(text, [&](std::string_view rawLine) {
    ++lineNumber;
    if (result.error) return;
    // This comes before the '#' cut and the word split, so '#' and spacing inside the file's text
    // survive. A line holding just "end", blanks around it allowed, closes the body and so can't
    // be part of it.
    if (openIni != nullptr) {
      if (trimBlanks(rawLine) == "end") {
        openIni = nullptr;
      } else {
        openIni->text.append(rawLine);
        openIni->text.push_back('\n');
      }
      return;
    }
    auto line = rawLine.substr(0, rawLine.find('#'));
    const auto w = words(line);
    if (w.empty()) return;
    Command command;
    command.line = lineNumber;
    command.source = escaped(trimBlanks(line));
    const auto name = w[0];
    const auto wantArgs = [&](std::size_t count) {
      if (w.size() == count + 1) return true;
      fail(quoted(name) + " takes " + std::to_string(count) + " argument(s)");
      return false;
    };
    const auto wantNumbers = [&](std::size_t count) {
      if (!wantArgs(count)) return false;
      for (std::size_t i = 1; i <= count; ++i) {
        std::uint32_t value = 0;
        if (!readNumber(w[i], value)) {
          fail(quoted(w[i]) + " is not a whole number from 0 to 4294967295");
          return false;
        }
        command.numbers.push_back(value);
      }
      return true;
    };
    const auto wantUpDown = [&](std::string_view word) {
      if (word == "down" || word == "up") {
        command.down = word == "down";
        return true;
      }
      fail("expected 'down' or 'up', not " + quoted(word));
      return false;
    };
    const auto* known = findCommand(name);
    if (known == nullptr) {
      fail("unknown command " + quoted(name));
      return;
    }
    command.kind = known->kind;
    // Stays false until a case accepts the arguments; the cases below report the reason through
    // fail before leaving it false.
    bool ok = false;
    switch (known->kind) {
      case CommandKind::frameTime:
        ok = wantNumbers(1);
        if (ok && command.numbers[0] == 0) {
          fail("a frame must take at least 1 ms");
          ok = false;
        }
        break;
      case CommandKind::clock:
      case CommandKind::frames:
      case CommandKind::wait: ok = wantNumbers(1); break;
      case CommandKind::handles: ok = wantNumbers(3); break;
      case CommandKind::key:
      case CommandKind::tap: {
        const bool isKey = known->kind == CommandKind::key;
        if (!wantArgs(isKey ? 2 : 1)) break;
        const auto code = keyCode(w[1]);
        if (!code) {
          fail("unknown key " + quoted(w[1]) + " (use F1 to F12, a letter or a digit)");
          break;
        }
        command.numbers.push_back(*code);
        command.text = std::string(w[1]);
        // w[2] is read for `key` alone, where wantArgs(2) has made sure it exists; `tap` has just
        // the name.
        ok = !isKey || wantUpDown(w[2]);
        break;
      }
      case CommandKind::pad:
      case CommandKind::hold: {
        if (!wantArgs(2)) break;
        const auto button = buttonIndex(w[1]);
        if (!button) {
          fail("unknown pad button " + quoted(w[1]) + " (use B, Y, X or A)");
          break;
        }
        command.numbers.push_back(*button);
        if (known->kind == CommandKind::pad) {
          ok = wantUpDown(w[2]);
          break;
        }
        // For hold, numbers holds the button and then the time; the frame tally below reads the
        // time as n[1].
        std::uint32_t ms = 0;
        ok = readNumber(w[2], ms);
        if (ok)
          command.numbers.push_back(ms);
        else
          fail(quoted(w[2]) + " is not a time in ms");
        break;
      }
      case CommandKind::switchPlugin:
        if (!wantArgs(1)) break;
        ok = w[1] == "on" || w[1] == "off";
        if (ok)
          command.down = w[1] == "on";
        else
          fail("expected 'on' or 'off', not " + quoted(w[1]));
        break;
      case CommandKind::holdLists:
      case CommandKind::writeIni:
      case CommandKind::deleteIni:
      case CommandKind::printLog:
      case CommandKind::unload: ok = wantArgs(0); break;
    }
    if (!ok) return;
    const auto& n = command.numbers;
    if (frames == 0 && pressesKeysOrButtons(command.kind)) frames += 1;  // the first frame first
    // Affects the commands that follow; frames already tallied keep the old frame time.
    if (command.kind == CommandKind::frameTime) frameMs = n[0];
    if (command.kind == CommandKind::frames) frames += n[0];
    // Rounded up to whole frames: at 16 ms, wait 1000 gives (1000 + 15) / 16 = 63 frames.
    if (command.kind == CommandKind::wait) frames += framesFor(n[0]);
    if (command.kind == CommandKind::hold) frames += framesFor(n[1]);
    if (command.kind == CommandKind::tap || command.kind == CommandKind::switchPlugin) frames += 1;
    if (command.kind == CommandKind::holdLists) frames += holdListsFrames(frameMs);
    // Checked before the command is stored, so the one that crosses the limit is not in the
    // result.
    if (frames > maxScenarioFrames) {
      fail(quoted(command.source) + " takes the scenario past " +
           std::to_string(maxScenarioFrames) + " frames, the most one run plays");
      return;
    }
    result.commands.push_back(std::move(command));
    // Taken after the move, since the body must go to the stored command and not to the local one.
    if (result.commands.back().kind == CommandKind::writeIni) openIni = &result.commands.back();
  });
  // Names the line of write-ini itself, as lineNumber has by now run on to the end of the text,
  // all of it taken as the file's body.
  if (openIni != nullptr && !result.error)
    result.error = std::to_string(openIni->line) + ": write-ini has no closing 'end' line";
  return result;
}

}  // namespace corvantide::simtool
