#include <cstdio>

#include "tools/check/checker.h"
#include "tools/check/messages.h"

namespace corvantide::check {

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::note: return "note";
    case Severity::warning: return "warning";
    case Severity::error:
    default: return "error";
  }
}

namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (byte < 0x20 || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", byte);
            out += buffer;
          } else {
            out += static_cast<char>(byte);
          }
      }
      ++i;
      continue;
    }
    // Copy a well-formed UTF-8 sequence; any other byte becomes U+FFFD.
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (byte >= 0xC2 && byte <= 0xDF)
      length = 2, minimum = 0x80;
    else if (byte >= 0xE0 && byte <= 0xEF)
      length = 3, minimum = 0x800;
    else if (byte >= 0xF0 && byte <= 0xF4)
      length = 4, minimum = 0x10000;
    bool valid = length > 0 && i + length <= text.size();
    std::uint32_t codePoint = length == 2   ? byte & 0x1Fu
                              : length == 3 ? byte & 0x0Fu
                                            : byte & 0x07u;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
            !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\\uFFFD";
      ++i;
    }
  }
  out += '"';
}

std::string callCounts(const Summary& summary) {
  std::string out;
  const auto addCount = [&](const std::string& list, std::size_t count) {
    if (count == 0) return;
    out += out.empty() ? "" : ", ";
    out += list + " " + std::to_string(count);
  };
  addCount("loop", summary.loopCalls);
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level)
      addCount(
          std::string(1, buttonLetter(button)) + std::to_string(level),
          summary.onceCalls[static_cast<std::size_t>(button)][static_cast<std::size_t>(level - 1)]);
  return out.empty() ? "none" : out;
}

std::string keyDescription(const Summary& summary) {
  auto out = keyCodeName(summary.keyCode) + " (" + hex(summary.keyCode);
  if (summary.keyFromLayout) out += " on a US layout";
  return out + ")";
}

}  // namespace

int exitStatus(const Report& report) {
  if (report.summary.errors > 0) return 2;
  return report.summary.warnings > 0 ? 1 : 0;
}

std::string formatText(std::string_view fileName, const Report& report) {
  std::string out;
  const auto file = std::string(fileName);
  for (const auto& d : report.diagnostics) {
    out += file;
    if (d.line > 0) out += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
    out += std::string(": ") + severityName(d.severity) + ": " + d.message + "\n";
  }
  const auto& s = report.summary;
  out += file + ": " + plural(s.errors, "error", "errors") + ", " +
         plural(s.warnings, "warning", "warnings") + ", " + plural(s.notes, "note", "notes");
  if (s.lines > 0 || s.natives > 0)
    out += " (" + plural(s.lines, "line", "lines") + "; " + std::to_string(s.natives) +
           " natives; calls read: " + callCounts(s) + "; on/off key " + keyDescription(s) +
           "; starts " + (s.startsEnabled ? "on" : "off") + ")";
  return out + "\n";
}

std::string formatJson(std::string_view fileName, const Report& report) {
  std::string out;
  for (const auto& d : report.diagnostics) {
    out += "{\"kind\":\"diagnostic\",\"file\":";
    appendJsonString(out, fileName);
    out += ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
           ",\"severity\":\"" + severityName(d.severity) + "\",\"message\":";
    appendJsonString(out, d.message);
    out += "}\n";
  }
  const auto& s = report.summary;
  out += "{\"kind\":\"summary\",\"file\":";
  appendJsonString(out, fileName);
  out += ",\"errors\":" + std::to_string(s.errors) + ",\"warnings\":" + std::to_string(s.warnings) +
         ",\"notes\":" + std::to_string(s.notes) + ",\"lines\":" + std::to_string(s.lines) +
         ",\"natives\":" + std::to_string(s.natives) +
         ",\"calls\":{\"loop\":" + std::to_string(s.loopCalls);
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level)
      if (const auto count =
              s.onceCalls[static_cast<std::size_t>(button)][static_cast<std::size_t>(level - 1)])
        out += ",\"" + std::string(1, buttonLetter(button)) + std::to_string(level) +
               "\":" + std::to_string(count);
  out += "},\"keyCode\":" + std::to_string(s.keyCode) + ",\"key\":";
  appendJsonString(out, keyCodeName(s.keyCode));
  out += std::string(",\"keyFromUsLayout\":") + (s.keyFromLayout ? "true" : "false") +
         ",\"startsEnabled\":" + (s.startsEnabled ? "true" : "false") + "}\n";
  return out;
}

}  // namespace corvantide::check
