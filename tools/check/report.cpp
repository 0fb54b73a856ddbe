/*
 * Turns a Report into text for a player or into JSON with one object per line, and derives the
 * exit status. Both formats share one template, which puts the diagnostics first, then the
 * repeats, then the summary, and picks the textLine or jsonLine overload by the type of the item.
 * The functions return strings and leave the writing to their caller.
 */
#include <cstdio>

#include "tools/check/checker.h"
#include "tools/check/layout.h"
#include "tools/check/messages.h"
#include "tools/common/quote.h"

namespace corvantide::check {

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::note: return "note";
    case Severity::warning: return "warning";
    // A value outside the enum is named as an error too, so a caller never gets a null name.
    case Severity::error:
    default: return "error";
  }
}

namespace {

// The key by its name; a letter's, looked up in a layout, says which.
std::string keyDescription(const Summary& summary) {
  // For the letter K found through a layout this gives "K (on a US layout)" or the Windows
  // wording; a key found without one keeps its bare name.
  auto out = keyLabel(summary.keyCode);
  if (summary.keyFromLayout) out.append(" (on ").append(layoutWords()).append(")");
  return out;
}

}  // namespace

int exitStatus(const Summary& summary) {
  // The worst severity decides: errors give 2, warnings without errors give 1, and notes by
  // themselves leave the status at 0.
  if (summary.errors > 0) return 2;
  return summary.warnings > 0 ? 1 : 0;
}

// The same line forms as the plugin's load log (findings/words.h), so a player reads both alike.
std::string textLine(std::string_view fileName, const Diagnostic& d) {
  const auto level = d.severity == Severity::note      ? Level::note
                     : d.severity == Severity::warning ? Level::warning
                                                       : Level::error;
  return diagnosticLine(fileName, d.line, d.column, level, d.message, d.detail);
}

std::string textLine(std::string_view fileName, const Repeats& r) {
  return repeatsLine(fileName, r.line, r.column, r.count);
}

std::string textLine(std::string_view fileName, const Summary& s) {
  auto out = tools::escaped(fileName) + ": " + plural(s.errors, "error", "errors") + ", " +
             plural(s.warnings, "warning", "warnings") + ", " + plural(s.notes, "note", "notes");
  // The part in parentheses is left out when nothing was read, with neither lines nor natives to
  // count.
  if (s.lines > 0 || s.natives > 0)
    out += " (" + plural(s.lines, "line", "lines") + "; " + std::to_string(s.natives) +
           " natives; calls that will run: " + listCounts(s.calls) +
           (s.setAsideTotal() > 0 ? "; set aside: " + listCounts(s.setAside) : std::string()) +
           "; on/off key " + keyDescription(s) + "; starts " + (s.startsEnabled ? "on" : "off") +
           ")";
  return out + "\n";
}

std::string fixJson(const FixEdit& fix) {
  return "{\"line\":" + std::to_string(fix.line) + ",\"column\":" + std::to_string(fix.column) +
         ",\"length\":" + std::to_string(fix.length) + ",\"text\":" + tools::jsonQuoted(fix.text) +
         ",\"label\":" + tools::jsonQuoted(fix.label) + "}";
}

namespace {

// A diagnostic's fix as a field of its JSON object, or nothing when it has none.
std::string fixField(const std::optional<FixEdit>& fix) {
  // The comma leads, so the object stays valid with the field and without it.
  return fix ? ",\"fix\":" + fixJson(*fix) : std::string();
}

}  // namespace

std::string jsonLine(std::string_view fileName, const Diagnostic& d) {
  return "{\"kind\":\"diagnostic\",\"file\":" + tools::jsonQuoted(fileName) +
         ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
         ",\"severity\":\"" + severityName(d.severity) +
         "\",\"message\":" + tools::jsonQuoted(d.message) +
         ",\"detail\":" + tools::jsonQuoted(d.detail) + fixField(d.fix) + "}\n";
}

std::string jsonLine(std::string_view fileName, const Repeats& r) {
  return "{\"kind\":\"repeats\",\"file\":" + tools::jsonQuoted(fileName) +
         ",\"line\":" + std::to_string(r.line) + ",\"column\":" + std::to_string(r.column) +
         ",\"severity\":\"" + severityName(r.severity) + "\",\"count\":" + std::to_string(r.count) +
         "}\n";
}

std::string jsonLine(std::string_view fileName, const Summary& s) {
  std::string out = "{\"kind\":\"summary\",\"file\":" + tools::jsonQuoted(fileName);
  out += ",\"errors\":" + std::to_string(s.errors) + ",\"warnings\":" + std::to_string(s.warnings) +
         ",\"notes\":" + std::to_string(s.notes) + ",\"lines\":" + std::to_string(s.lines) +
         ",\"natives\":" + std::to_string(s.natives) +
         ",\"calls\":{\"loop\":" + std::to_string(s.calls[listIndex(loopListId)]);
  // The loop count is written even when it is 0, so "calls" is never empty and the other lists can
  // begin with a comma. Lists from index 1 on appear only when they hold calls.
  for (std::size_t index = 1; index < callListCount; ++index)
    if (const auto count = s.calls[index])
      out += ",\"" + listTag(listAt(index)) + "\":" + std::to_string(count);
  out += "},\"setAside\":{";
  // No entry is certain here, so the comma comes from separator: empty before the first entry
  // written, "," after it.
  std::string separator;
  for (std::size_t index = 0; index < callListCount; ++index)
    if (const auto count = s.setAside[index]) {
      out += separator + "\"" + listTag(listAt(index)) + "\":" + std::to_string(count);
      separator = ",";
    }
  out += "},\"keyCode\":" + std::to_string(s.keyCode) + ",\"key\":";
  out += tools::jsonQuoted(keyLabel(s.keyCode));
  out += std::string(",\"keyFromUsLayout\":") + (s.keyFromLayout ? "true" : "false") +
         ",\"startsEnabled\":" + (s.startsEnabled ? "true" : "false") + "}\n";
  return out;
}

namespace {

// Line is a generic lambda, because a single function pointer could not stand for all three
// overloads.
template <typename Line>
std::string format(std::string_view fileName, const Report& report, Line line) {
  std::string out;
  for (const auto& d : report.diagnostics) out += line(fileName, d);
  for (const auto& r : report.repeats) out += line(fileName, r);
  return out + line(fileName, report.summary);
}

}  // namespace

std::string formatText(std::string_view fileName, const Report& report) {
  return format(fileName, report, [](std::string_view f, const auto& x) { return textLine(f, x); });
}

std::string formatJson(std::string_view fileName, const Report& report) {
  return format(fileName, report, [](std::string_view f, const auto& x) { return jsonLine(f, x); });
}

}  // namespace corvantide::check
