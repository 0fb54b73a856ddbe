#pragma once
// The invariants of reading a corvantide-sim scenario, shared by the fuzz target and the
// regression tests that replay its corpus in the normal suite.
#include <optional>
#include <string>
#include <string_view>

namespace corvantide::fuzz {

// Parses `text` as a scenario and returns what broke, or nothing:
// - an error reads "LINE: message" with LINE a line of the text, and the message can drive no
//   terminal (no control byte, no DEL, valid UTF-8) and stays short;
// - a scenario that parses has the numbers each command needs, a frame length of at least 1 ms,
//   no more than the frame limit in all, and command texts as safe as the messages.
std::optional<std::string> checkScenarioInput(std::string_view text);

}  // namespace corvantide::fuzz
