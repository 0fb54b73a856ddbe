#pragma once
// corvantide-check: reads a configuration file with the plugin's own readers and says, line by
// line, what the plugin will skip or do differently from what the line seems to ask for. This is
// what the command line and the tests use: a report's parts, the check, the report's lines, the
// command. How a check is made: rules.h (its parts, one file each) and diagnostics.h (the order
// of the report).
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "natives/call_sections.h"

namespace corvantide::check {

// --- A report: diagnostics, the repeats left unshown, a summary ---

enum class Severity : std::uint8_t { note, warning, error };
const char* severityName(Severity severity);

// The one sure replacement for what a diagnostic finds: `length` bytes of line `line` from byte
// column `column` replaced by `text` make the line what the message says to write.
struct FixEdit {
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t length = 0;
  std::string text;
  std::string label;  // in the message's words: "write SET_PLAYER_INVINCIBLE"
  bool operator==(const FixEdit&) const = default;
};

struct Diagnostic {
  Severity severity = Severity::error;
  std::size_t line = 0;    // 1-based; 0 for the file as a whole
  std::size_t column = 0;  // 1-based byte column; 0 with line 0
  std::string message;     // one line: what is wrong, what the plugin does, what to write
  std::string detail;      // what explains more, on a line of its own; may be empty
  std::optional<FixEdit> fix = std::nullopt;  // only where the finding knows the one sure text
};

struct Summary {
  std::size_t lines = 0;
  std::size_t natives = 0;  // names in the catalogue
  // Per list, by listIndex, as the plugin's load records them: the calls made each time the list
  // runs, and the lines of its sections never run (calls skipped, a call that stops the list and
  // those after it, lines that are no call).
  std::array<std::size_t, callListCount> calls{};
  std::array<std::size_t, callListCount> setAside{};
  std::size_t setAsideTotal() const {
    std::size_t total = 0;
    for (const auto count : setAside) total += count;
    return total;
  }
  std::uint32_t keyCode = 0;   // the on/off key the plugin sets
  bool keyFromLayout = false;  // a letter: the code came from the (simulated, US) layout
  bool startsEnabled = false;  // the plugin's state after the first load
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;
};

// Diagnostics of one kind in one list beyond the first few shown: the report says how many more
// there are instead of printing them all (a file of a million bad calls gets a readable report).
inline constexpr std::size_t shownPerKind = 10;
struct Repeats {
  Severity severity = Severity::error;
  std::size_t line = 0;  // where the last shown one of the kind is
  std::size_t column = 0;
  std::size_t count = 0;  // how many more were not shown
};

// Receives a report as the check produces it: the diagnostics in line order (a note right after
// what it explains), then the repeats left unshown, then the summary. A check holds back only
// the diagnostics of the lines it has not finished, so memory does not grow with their number.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void diagnostic(const Diagnostic& diagnostic) = 0;
  virtual void repeats(const Repeats& repeats) = 0;
  virtual void summary(const Summary& summary) = 0;
};

// --- The check ---

// Checks a whole file text, handing the report to `sink` as it goes. Loads it into the plugin's
// tables on the way (they are emptied first), as the loader does, but never touches any file.
// `shown` is how many diagnostics of one kind in one list are shown before the rest are counted.
void checkText(std::string_view text, ReportSink& sink, std::size_t shown = shownPerKind);

struct Report {
  std::vector<Diagnostic> diagnostics;  // in line order; a note follows what it explains
  std::vector<Repeats> repeats;
  Summary summary;
};

// The same, the report collected in memory (for tests and small files).
Report checkText(std::string_view text, std::size_t shown = shownPerKind);

// --- Writing the report ---

// 0 when there is no error and no warning, 1 for warnings only, 2 for any error.
int exitStatus(const Summary& summary);
inline int exitStatus(const Report& report) { return exitStatus(report.summary); }

// One entry of the report, with its line end. Text: compiler-style lines
// ("FILE:LINE:COLUMN: error: ...", with a diagnostic's detail on an indented line after it;
// "...: note: and 1,234 more lines like this") and a summary line. JSON: one object per
// diagnostic (its detail a field of its own, and its fix, when it has one, an object of line,
// column, length, text and label), per repeats and for the summary. Every piece of user text, the
// file name included, is escaped (tools/common/quote.h).
std::string textLine(std::string_view fileName, const Diagnostic& diagnostic);
std::string textLine(std::string_view fileName, const Repeats& repeats);
std::string textLine(std::string_view fileName, const Summary& summary);
std::string jsonLine(std::string_view fileName, const Diagnostic& diagnostic);
std::string jsonLine(std::string_view fileName, const Repeats& repeats);
std::string jsonLine(std::string_view fileName, const Summary& summary);

// A fix as a JSON object: {"line":..,"column":..,"length":..,"text":"..","label":".."}.
std::string fixJson(const FixEdit& fix);

// A whole collected report in either form.
std::string formatText(std::string_view fileName, const Report& report);
std::string formatJson(std::string_view fileName, const Report& report);

// --- The command ---

// The command: corvantide-check [--json] [FILE | -]. Returns the exit status.
// "-" reads `in` (standard input). The report is written as it is made; a report that cannot be
// written (a full disk) gives exit status 2 and a message on `err`.
int runCheck(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err);
int runCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace corvantide::check
