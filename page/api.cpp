#include "page/api.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/default_file.h"
#include "config/settings.h"
#include "config/text.h"
#include "exec/prepared.h"
#include "findings/quote.h"
#include "findings/words.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "runtime/loader.h"
#include "tools/check/checker.h"
#include "tools/check/rules.h"

namespace corvantide::page {

namespace {

std::string_view boolText(bool value) { return value ? "true" : "false"; }

// Collects a check's report as the page's JSON pieces, as the check hands it on.
class JsonSink final : public check::ReportSink {
 public:
  void diagnostic(const check::Diagnostic& d) override {
    findings_ += findings_.empty() ? "" : ",";
    findings_ += "{\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
                 ",\"severity\":\"" + check::severityName(d.severity) +
                 "\",\"message\":" + jsonQuoted(d.message) + ",\"detail\":" + jsonQuoted(d.detail) +
                 ",\"fix\":" + (d.fix ? check::fixJson(*d.fix) : std::string("null")) + "}";
  }
  void repeats(const check::Repeats& r) override {
    repeats_ += repeats_.empty() ? "" : ",";
    repeats_ += "{\"line\":" + std::to_string(r.line) + ",\"column\":" + std::to_string(r.column) +
                ",\"severity\":\"" + check::severityName(r.severity) +
                "\",\"count\":" + std::to_string(r.count) + "}";
  }
  void summary(const check::Summary& s) override { summary_ = s; }

  std::string findings_;
  std::string repeats_;
  check::Summary summary_;
};

// What the settings pass decided a setting line is: the line that sets a key last is the one the
// plugin uses.
bool decidesSetting(const SettingsRead& read, std::string_view line) {
  const auto decides = [&](const SettingLineRead& setting) {
    return setting.line.data() != nullptr && setting.line.data() >= line.data() &&
           setting.line.data() <= line.data() + line.size();
  };
  if (decides(read.keyName)) return true;
  for (const auto& setting : read.switches)
    if (decides(setting)) return true;
  return false;
}

// A call made each time its list runs, for the summary's lists.
struct MadeCall {
  std::size_t line = 0;
  std::string_view name;
};

// The lines of the text the check loaded (the plugin's tables hold its load): each header, call
// and setting line with what it does, and per list the calls made each time it runs.
void appendLines(std::string& out, std::string_view text,
                 std::array<std::vector<MadeCall>, callListCount>& made) {
  // The fate of each prepared call, in the order its list's call lines come.
  std::array<std::vector<bool>, callListCount> fates;
  for (std::size_t index = 0; index < callListCount; ++index)
    forEachCallFate(preparedLists[index],
                    [&](std::size_t, bool runs) { fates[index].push_back(runs); });
  std::array<std::size_t, callListCount> callsMet{};
  SettingsRead read;
  readSettings(text, &read);
  out += "\"lines\":[";
  bool first = true;
  const auto entry = [&](std::size_t number, std::optional<ListId> list, std::string_view role,
                         bool runs) {
    out += first ? "{" : ",{";
    first = false;
    out += "\"line\":" + std::to_string(number) + ",\"list\":";
    out += list ? "\"" + listTag(*list) + "\"" : std::string("null");
    out += ",\"role\":\"";
    out += role;
    out += "\",\"runs\":";
    out += boolText(runs);
    out += "}";
  };
  walkConfigFile(text, names, [&](const WalkedLine& walked) {
    if (walked.isHeader)
      return entry(walked.number, walked.target, "header", walked.target.has_value());
    if (walked.inSettings && check::isSettingKind(walked.settings.kind))
      return entry(walked.number, std::nullopt, "setting", decidesSetting(read, walked.line));
    if (!walked.target || !walked.isCallShaped) return;
    const auto index = listIndex(*walked.target);
    if (walked.isCall()) {
      // The reader made a call of the line: the next prepared call of its list.
      const auto position = callsMet[index]++;
      const bool runs = position < fates[index].size() && fates[index][position];
      if (runs) made[index].push_back({walked.number, walked.call.name});
      return entry(walked.number, walked.target, "call", runs);
    }
    // A line the call-section reader passes over: no call, unless it is something that counts
    // wherever it stands (a catalogue entry, a setting) or a remark.
    if (check::isCatalogueEntry(walked) || isSettingLine(walked.line) ||
        looksLikeRemark(walked.trimmed))
      return;
    entry(walked.number, walked.target, "call", false);
  });
  out += "]";
}

void appendSummary(std::string& out, const check::Summary& s, std::string_view text,
                   const std::array<std::vector<MadeCall>, callListCount>& made) {
  SettingsRead read;
  readSettings(text, &read);
  const bool keyFromFile =
      read.keyName.line.data() != nullptr && readKeyName(read.keyName.value).has_value();
  out += "\"summary\":{\"natives\":" + std::to_string(s.natives) +
         ",\"key\":" + jsonQuoted(keyLabel(s.keyCode)) + ",\"keyFromFile\":";
  out += boolText(keyFromFile);
  out += ",\"keyFromLayout\":";
  out += boolText(s.keyFromLayout);
  out += ",\"startsEnabled\":";
  out += boolText(s.startsEnabled);
  out += ",\"errors\":" + std::to_string(s.errors) + ",\"warnings\":" + std::to_string(s.warnings) +
         ",\"notes\":" + std::to_string(s.notes) +
         ",\"linesSetAside\":" + std::to_string(s.setAsideTotal()) + ",\"lists\":[";
  for (std::size_t index = 0; index < callListCount; ++index) {
    const auto id = listAt(index);
    out += index == 0 ? "{" : ",{";
    out += "\"id\":" + jsonQuoted(listTag(id)) + ",\"header\":" + jsonQuoted(listName(id)) +
           ",\"calls\":[";
    bool first = true;
    for (const auto& call : made[index]) {
      out += first ? "{" : ",{";
      first = false;
      out += "\"line\":" + std::to_string(call.line) + ",\"name\":" + jsonQuoted(call.name) + "}";
    }
    out += "],\"setAside\":" + std::to_string(s.setAside[index]) + "}";
  }
  out += "]}";
}

// The kind of a parameter as the plugin converts an argument for it.
std::string_view kindName(ParamType type, Pointee pointee) {
  if (pointee != Pointee::none) return "pointer";
  switch (type) {
    case ParamType::FLOAT: return "float";
    case ParamType::BOOL: return "bool";
    case ParamType::HASH: return "hash";
    case ParamType::CHAR: return "text";
    case ParamType::ENTITY:
    case ParamType::PED:
    case ParamType::PLAYER:
    case ParamType::VEHICLE: return "entity";
    case ParamType::INT:
    default: return "int";
  }
}

// What an "&" argument's place holds for a pointer parameter, as the page offers a start value.
std::string_view pointeeName(Pointee pointee) {
  switch (pointee) {
    case Pointee::none: return "null";
    case Pointee::floatValue: return "\"float\"";
    case Pointee::vector3: return "\"vector\"";
    case Pointee::handle:
    case Pointee::boolValue:
    case Pointee::hashValue: return "\"int\"";
    case Pointee::text:
    case Pointee::other:
    default: return "\"any\"";
  }
}

// The name of a parameter declaration ("Player player" gives "player"): its last word.
std::string_view declaredName(std::string_view declaration) {
  const auto space = declaration.find_last_of(" \t*&");
  return space == std::string_view::npos ? std::string_view{} : declaration.substr(space + 1);
}

}  // namespace

std::string checkJson(std::string_view text) {
  JsonSink sink;
  check::checkText(text, sink, findingsShownPerKind);
  // The check loaded the text without its byte-order mark, as the plugin does; its lines are
  // numbered and its columns counted in that text.
  const auto body = withoutByteOrderMark(text);
  std::string out = "{\"findings\":[" + sink.findings_ + "],\"repeats\":[" + sink.repeats_ + "],";
  std::array<std::vector<MadeCall>, callListCount> made;
  appendLines(out, body, made);
  out += ",";
  appendSummary(out, sink.summary_, body, made);
  out += "}";
  return out;
}

std::string catalogueJson(std::string_view text) {
  const auto body = withoutByteOrderMark(text);
  emptyConfiguration();
  readNativeCatalogue(body);
  // The line and section of the entry that gave each name the plugin keeps (the last one).
  struct Place {
    std::size_t line = 0;
    std::string_view subject;
  };
  std::unordered_map<std::string_view, Place> places;
  std::string_view subject;
  walkConfigFile(body, names, [&](const WalkedLine& walked) {
    if (walked.isHeader) {
      const auto inside = walked.trimmed.substr(1);
      subject = inside.substr(0, inside.find(']'));
    }
    if (walked.catalogue.kind == CatalogueLineKind::entry)
      places[walked.catalogue.name] = {walked.number, subject};
  });
  std::string out = "{\"natives\":[";
  bool first = true;
  for (const auto& [name, hash] : names) {
    const auto signature = signatures.find(hash);
    if (signature == signatures.end()) continue;
    const auto place = places.find(name);
    out += first ? "{" : ",{";
    first = false;
    out += "\"name\":" + jsonQuoted(name) + ",\"subject\":" +
           jsonQuoted(place == places.end() ? std::string_view{} : place->second.subject) +
           ",\"line\":" + std::to_string(place == places.end() ? 0 : place->second.line) +
           ",\"hash\":" + jsonQuoted(hexText(hash)) + ",\"params\":[";
    bool firstParam = true;
    forEachParamDeclaration(signature->second.paramText, [&](std::string_view declaration) {
      const auto type = paramTypeOf(declaration);
      const auto pointee = pointeeOfDeclaration(declaration);
      out += firstParam ? "{" : ",{";
      firstParam = false;
      const auto paramName = declaredName(declaration);
      out += "\"text\":" + jsonQuoted(declaration) + ",\"name\":" + jsonQuoted(paramName) +
             ",\"type\":" +
             jsonQuoted(trimBlanks(declaration.substr(0, declaration.size() - paramName.size()))) +
             ",\"kind\":\"";
      out += kindName(type, pointee);
      out += "\",\"pointee\":";
      out += pointeeName(pointee);
      out += "}";
    });
    out += "]}";
  }
  out += "]}";
  emptyConfiguration();
  return out;
}

std::string defaultFileText() {
  std::string out;
  out.reserve(defaultConfigurationText.size() + defaultConfigurationText.size() / 16);
  for (const char c : defaultConfigurationText) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string outOfMemoryJson() {
  check::Summary summary;
  summary.errors = 1;
  std::string out =
      "{\"findings\":[{\"line\":0,\"column\":0,\"severity\":\"error\",\"message\":" +
      jsonQuoted(
          "the page ran out of memory while checking this file, so it shows no finding; "
          "corvantide-check.exe, beside the plugin, checks it without the browser's limit") +
      ",\"detail\":\"\",\"fix\":null}],\"repeats\":[],\"lines\":[],";
  const std::array<std::vector<MadeCall>, callListCount> none;
  appendSummary(out, summary, {}, none);
  return out + ",\"outOfMemory\":true}";
}

std::string limitsJson() {
  return "{\"fileBytes\":" + std::to_string(fileBytesLimit) +
         ",\"version\":" + jsonQuoted(CORVANTIDE_PAGE_VERSION) + "}";
}

}  // namespace corvantide::page
