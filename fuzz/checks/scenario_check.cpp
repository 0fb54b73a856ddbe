/*
 * Parses a scenario and checks what comes back, either an error message or a list of commands. An
 * error must begin with the number of a line the text has, and its checks end the function.
 * Otherwise the commands are walked in order with two running values, the frame length and the
 * frames used so far, so that the total can be held against simtool::maxScenarioFrames. How many
 * numbers a command has is checked before they are read.
 */
#include "fuzz/checks/scenario_check.h"

#include <algorithm>
#include <cstdint>

#include "tools/common/quote.h"
#include "tools/sim/scenario.h"

namespace corvantide::fuzz {

namespace {

using simtool::CommandKind;

// Text that escaping leaves as it is holds nothing a terminal acts on.
bool safeForTerminal(const std::string& text) {
  return tools::escaped(text, text.size() + 1) == text;
}

std::size_t numbersNeeded(CommandKind kind) {
  switch (kind) {
    case CommandKind::handles: return 3;
    case CommandKind::hold: return 2;
    case CommandKind::switchPlugin:
    case CommandKind::holdLists:
    case CommandKind::writeIni:
    case CommandKind::deleteIni:
    case CommandKind::printLog:
    case CommandKind::unload: return 0;
    default: return 1;
  }
}

}  // namespace

std::optional<std::string> checkScenarioInput(std::string_view text) {
  const auto parsed = simtool::parseScenario(text);
  // A text without a newline has one line, and the empty piece after a final newline counts as a
  // line too.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (parsed.error) {
    const auto& error = *parsed.error;
    const auto colon = error.find(": ");
    std::size_t line = 0;
    // "12: bad" gives 1, then 12. A character that is no digit jumps past the last line: in a text
    // of 3 lines, "1x2: bad" goes 1, 4, 42 and is refused.
    for (std::size_t i = 0; i < colon && i < error.size(); ++i)
      line = error[i] >= '0' && error[i] <= '9'
                 ? line * 10 + static_cast<std::size_t>(error[i] - '0')
                 : lines + 1;
    if (colon == std::string::npos || colon == 0 || line == 0 || line > lines)
      return "error without a line of the text: " + tools::escaped(error);
    if (!safeForTerminal(error))
      return "error message unsafe for a terminal: " + tools::escaped(error);
    if (error.size() > 600) return "error message of " + std::to_string(error.size()) + " bytes";
    return std::nullopt;
  }
  std::uint64_t frameMs = 16;
  std::uint64_t frames = 0;
  for (const auto& command : parsed.commands) {
    // The count is not enforced for key, tap and pad, so the code below must not index their
    // numbers.
    if (command.numbers.size() != numbersNeeded(command.kind) &&
        !(command.kind == CommandKind::key || command.kind == CommandKind::tap ||
          command.kind == CommandKind::pad))
      return "command on line " + std::to_string(command.line) + " has " +
             std::to_string(command.numbers.size()) + " numbers";
    if (!safeForTerminal(command.source))
      return "command text unsafe for a terminal: " + tools::escaped(command.source);
    const auto& n = command.numbers;
    // Rounds up, using the frame length in force at this command: 100 ms at 16 ms is 115 / 16 = 7
    // frames, and 0 ms is none.
    const auto framesFor = [&](std::uint64_t ms) { return (ms + frameMs - 1) / frameMs; };
    // A key or button before any frame runs the first frame first.
    if (frames == 0 &&
        (command.kind == CommandKind::key || command.kind == CommandKind::tap ||
         command.kind == CommandKind::pad || command.kind == CommandKind::hold ||
         command.kind == CommandKind::switchPlugin || command.kind == CommandKind::holdLists))
      frames += 1;
    switch (command.kind) {
      case CommandKind::frameTime:
        // Refused before it is stored, since framesFor divides by frameMs.
        if (n[0] == 0) return "a frame of 0 ms";
        frameMs = n[0];
        break;
      case CommandKind::frames: frames += n[0]; break;
      case CommandKind::wait: frames += framesFor(n[0]); break;
      case CommandKind::hold:
        if (n[0] > 3) return "pad button index " + std::to_string(n[0]);
        frames += framesFor(n[1]);
        break;
      case CommandKind::tap:
      case CommandKind::switchPlugin: frames += 1; break;
      // Forty lists, each held until the first frame past 10 s at most, then let go for a frame.
      case CommandKind::holdLists: frames += 40 * (framesFor(10000) + 3); break;
      default: break;
    }
  }
  // A total exactly at the limit is accepted.
  if (frames > simtool::maxScenarioFrames)
    return "a scenario of " + std::to_string(frames) + " frames was accepted";
  return std::nullopt;
}

}  // namespace corvantide::fuzz
