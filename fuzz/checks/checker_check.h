#pragma once
// The invariants of corvantide-check's report on any file text, shared by the fuzz target and the
// regression tests that replay its corpus in the normal suite.
#include <optional>
#include <string>
#include <string_view>

namespace corvantide::fuzz {

// Checks `text` as the checker does, writing both reports, and returns what broke, or nothing:
// - every line of the text report carries no control byte, no DEL and no invalid UTF-8;
// - every line of the JSON report is one valid JSON object in valid UTF-8;
// - the summary counts every error and warning, shown or counted in repeats, and no more.
std::optional<std::string> checkCheckerInput(std::string_view text);

// True when `line` is exactly one JSON value (RFC 8259), nothing before or after it.
bool isJsonValue(std::string_view line);

}  // namespace corvantide::fuzz
