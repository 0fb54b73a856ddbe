#pragma once
// corvantide-check: reads a configuration file with the plugin's own readers and says, line by
// line, what the plugin will skip or do differently from what the line seems to ask for.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "natives/call_sections.h"

namespace corvantide::check {

enum class Severity : std::uint8_t { note, warning, error };
const char* severityName(Severity severity);

struct Diagnostic {
  Severity severity = Severity::error;
  std::size_t line = 0;    // 1-based; 0 for the file as a whole
  std::size_t column = 0;  // 1-based byte column; 0 with line 0
  std::string message;
};

struct Summary {
  std::size_t lines = 0;
  std::size_t natives = 0;  // names in the catalogue
  std::size_t loopCalls = 0;
  std::array<std::array<std::size_t, maxLevel>, 4> onceCalls{};  // by button, level 1 first
  std::uint32_t keyCode = 0;                                     // the on/off key the plugin sets
  bool keyFromLayout = false;  // a letter: the code came from the (simulated, US) layout
  bool startsEnabled = false;  // the plugin's state after the first load
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;
};

struct Report {
  std::vector<Diagnostic> diagnostics;  // in line order; a note follows what it explains
  Summary summary;
};

// Checks a whole file text. Loads it into the plugin's tables on the way (they are emptied
// first), as the loader does, but never touches any file.
Report checkText(std::string_view text);

// The edit distance of two texts (insertions, deletions, substitutions and swaps of neighbours
// cost 1 each), or limit + 1 when it is larger than limit. Ranks the suggested names.
std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit);

// 0 when there is no error and no warning, 1 for warnings only, 2 for any error.
int exitStatus(const Report& report);

// The report as compiler-style lines ("FILE:LINE:COLUMN: error: ...") and a summary line.
std::string formatText(std::string_view fileName, const Report& report);
// The report as JSON lines: one object per diagnostic, then one summary object.
std::string formatJson(std::string_view fileName, const Report& report);

// The command: corvantide-check [--json] [FILE]. Returns the exit status.
int runCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace corvantide::check
