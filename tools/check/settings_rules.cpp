// The settings: the [Settings] headers and the lines the settings pass reads or skips, key names
// and on/off values, and a setting set again.
#include <algorithm>
#include <iterator>
#include <vector>

#include "config/settings.h"
#include "config/text.h"
#include "tools/check/layout.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

// The on/off key a one-letter name gets when the layout has no key that types the letter: the
// layout answers -1, whose low byte the plugin keeps. No key ever reports it.
constexpr std::uint32_t noLayoutKey = 0xFF;

void checkKeyName(Check& check, std::size_t number, std::string_view line,
                  const SettingsLine& parsed) {
  if (auto message =
          keyNameMessage(line, parsed.value, resolveKeyName(parsed.value), layoutWords()))
    addWording(check, number, line, std::move(*message));
}

void checkUnknownKey(Check& check, std::size_t number, std::string_view line,
                     std::string_view key) {
  const auto entry = parseCatalogueLine(line).kind;
  if (entry == CatalogueLineKind::entry || entry == CatalogueLineKind::badHash) return;
  if (key.empty()) {
    check.diagnostics.add(Severity::warning, number, line, trimBlanks(line),
                          "this line has no key before \"=\": the plugin skips it; write "
                          "key=value, such as modactivatekey=F5");
    return;
  }
  std::string squeezed;
  for (const char c : key)
    if (c != ' ' && c != '\t' && c != '_' && c != '-') squeezed += asciiLower(c);
  // The keys the plugin reads, as its settings pass names them.
  std::vector<std::string_view> known{"modactivatekey"};
  for (std::size_t i = 0; i < switchKeyCount; ++i)
    known.push_back(switchKeyName(static_cast<SettingsLineKind>(
        static_cast<int>(SettingsLineKind::defaultEnabled) + static_cast<int>(i))));
  std::string fix;
  std::string list;
  for (std::size_t i = 0; i < known.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + std::string(known[i]);
    if (squeezed == known[i] || editDistanceWithin(squeezed, known[i], 3) <= 3)
      fix = "; write " + std::string(known[i]);
  }
  check.diagnostics.add(Severity::warning, number, line, key,
                        {"unknown setting " + inQuotes(key) + ": the plugin skips this line" + fix,
                         "the plugin knows only " + list + ", each in lower case and one word"});
}

// A line the settings pass skips, or reads as something else than it looks.
void checkSkippedLine(Check& check, const WalkedLine& walked) {
  const auto number = walked.number;
  const auto line = walked.line;
  const auto trimmed = walked.trimmed;
  if (walked.settings.kind == SettingsLineKind::noEquals) {
    if (trimmed.empty() || looksLikeRemark(trimmed) ||
        trimmed.find('(') != std::string_view::npos || trimmed.starts_with('['))
      return;
    check.diagnostics.add(Severity::warning, number, line, trimmed,
                          "this line of [Settings] has no \"=\": the plugin skips it; write "
                          "key=value, such as modactivatekey=F5");
    return;
  }
  // outsideSettings
  const auto asSetting = parseSettingsLine(line, true);
  if (!isSettingKind(asSetting.kind)) return;
  check.diagnostics.add(Severity::warning, number, line, asSetting.key,
                        {tools::escaped(asSetting.key) +
                             " stands outside [Settings]: the plugin ignores it; put it under "
                             "the [Settings] header",
                         "it stands " + where(walked) +
                             "; a [Settings] header counts only with \"[\" at the very start "
                             "of its line"});
}

// A header with blanks before it is no header to the settings pass.
void checkIndentedHeader(Check& check, const WalkedLine& walked) {
  const auto trimmed = walked.trimmed;
  if (!trimmed.starts_with('[') || walked.line.starts_with('[')) return;
  const bool opens = parseSettingsLine(trimmed, false).opensSettings;
  if (opens && !walked.inSettings)
    check.diagnostics.add(
        Severity::warning, walked.number, walked.line, trimmed,
        {"this [Settings] header is indented: the plugin ignores the settings under it; remove "
         "the blanks before it",
         "the plugin takes a settings header only with \"[\" at the very start of the line"});
  else if (!opens && walked.inSettings)
    check.diagnostics.add(
        Severity::note, walked.number, walked.line, trimmed,
        {"this header is indented: the plugin reads the lines below it as [Settings] lines",
         "a header ends the [Settings] section only with \"[\" at the very start of the "
         "line"});
}

// A letter key's code comes from the keyboard layout; say which one the checker assumed (a
// letter it has no key for is a warning of its own line).
void noteKeyLayout(Check& check, const SettingLine& last) {
  if (!check.summary.keyFromLayout || check.summary.keyCode == noLayoutKey) return;
  const auto value = parseSettingsLine(last.text, true).value;
  check.diagnostics.add(
      Severity::note, last.line, last.text, value,
      {inQuotes(value) + " is the " + keyLabel(check.summary.keyCode) + " key on " +
           std::string(layoutWords()) + ", which this check assumes",
       "a letter key is looked up in the keyboard layout of the machine the game runs on"});
}

}  // namespace

void noteSettingLine(Check& check, const WalkedLine& walked) {
  if (walked.settings.kind == SettingsLineKind::modActivateKey)
    check.keyLines.push_back({walked.number, walked.line, walked.settings.key});
  else if (walked.settings.kind == SettingsLineKind::defaultEnabled)
    check.enabledLines.push_back({walked.number, walked.line, walked.settings.key});
}

void checkSettingsLine(Check& check, const WalkedLine& walked) {
  const auto number = walked.number;
  const auto line = walked.line;
  const auto trimmed = walked.trimmed;
  const auto& parsed = walked.settings;
  switch (parsed.kind) {
    case SettingsLineKind::header:
      if (parsed.opensSettings && trimmed != "[Settings]")
        check.diagnostics.add(Severity::note, number, line, line,
                              "the plugin takes this line as a [Settings] header, as it "
                              "contains \"[Settings]\"");
      else if (!parsed.opensSettings && lowerCased(line).find("[settings]") != std::string::npos)
        check.diagnostics.add(
            Severity::warning, number, line, line,
            {inQuotes(trimmed) + " is not the settings header: the plugin ignores the settings "
                                 "under it; write [Settings]",
             "letter case matters in headers"});
      return;
    case SettingsLineKind::modActivateKey: checkKeyName(check, number, line, parsed); return;
    case SettingsLineKind::defaultEnabled:
    case SettingsLineKind::writeLog:
    case SettingsLineKind::showNotices:
    case SettingsLineKind::reloadOnSave:
      if (auto message = switchValueMessage(parsed.kind, line, parsed.value))
        addWording(check, number, line, std::move(*message));
      return;
    case SettingsLineKind::unknownKey: checkUnknownKey(check, number, line, parsed.key); return;
    case SettingsLineKind::noEquals:
    case SettingsLineKind::outsideSettings: checkSkippedLine(check, walked); break;
    case SettingsLineKind::empty:
    default: break;
  }
  checkIndentedHeader(check, walked);
}

void finishSettingLine(Check& check, std::size_t number) {
  for (auto* lines : {&check.keyLines, &check.enabledLines}) {
    auto& seen = lines == &check.keyLines ? check.keySeen : check.enabledSeen;
    if (seen >= lines->size() || (*lines)[seen].line != number) continue;
    const auto& here = (*lines)[seen++];
    if (seen < lines->size()) {
      const auto& next = (*lines)[seen];
      check.diagnostics.add(
          Severity::warning, here.line, columnOf(here.text, here.key),
          {tools::escaped(next.key) + " is set again at line " + std::to_string(next.line) +
               ": the plugin ignores this line; keep one of them",
           "the last line that sets a key wins"},
          here.line);
    } else if (lines == &check.keyLines) {
      noteKeyLayout(check, here);
    }
  }
}

}  // namespace corvantide::check
