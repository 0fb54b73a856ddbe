// The settings: the [Settings] headers and the lines the settings pass reads or skips, key names
// and on/off values, and a setting set again.
#include <algorithm>
#include <iterator>

#include "config/settings.h"
#include "config/text.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

void checkKeyName(Check& check, std::size_t number, std::string_view line,
                  const SettingsLine& parsed) {
  const auto value = parsed.value;
  if (value.empty()) {
    const auto afterEquals = trimBlanks(line.substr(line.find('=') + 1));
    check.diagnostics.add(
        Severity::warning, number, line, afterEquals,
        afterEquals.starts_with(';')
            ? "the \";\" starts a remark, so the key name is empty and the on/off key is F5"
            : "the key name is empty, so the on/off key is F5");
    return;
  }
  if (readKeyName(value)) return;
  std::string hint = "use F1 to F12 (with a capital F), one letter or one digit";
  std::string compact;
  for (const char c : value)
    if (!isCSpace(c)) compact.push_back(c);
  if (compact.size() >= 2 && compact[0] == 'f' &&
      compact.find_first_not_of("0123456789", 1) == std::string::npos)
    hint = "function keys are written with a capital F: F" + compact.substr(1);
  else if (compact.size() >= 2 && compact[0] == 'F' &&
           compact.find_first_not_of("0123456789", 1) == std::string::npos)
    hint = "the function keys are F1 to F12, written without leading zeros";
  check.diagnostics.add(
      Severity::warning, number, line, value,
      inQuotes(value) + " is not a key name the plugin knows, so the on/off key is F5; " + hint);
}

void checkEnabledValue(Check& check, std::size_t number, std::string_view line,
                       std::string_view value) {
  if (settingIsTrue(value) || equalsLowerCased(value, "false")) return;
  const auto lower = lowerCased(value);
  static constexpr std::string_view looksOn[] = {"1",       "yes",    "y", "on",
                                                 "enabled", "enable", "t", "active"};
  static constexpr std::string_view looksOff[] = {"0", "no", "n", "off", "disabled", "disable"};
  const auto in = [&](const auto& words) {
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
  };
  const auto at = value.empty() ? trimBlanks(line) : value;
  if (in(looksOff)) {
    check.diagnostics.add(Severity::note, number, line, at,
                          inQuotes(value) + " means off, as every value but \"true\" does");
    return;
  }
  check.diagnostics.add(
      Severity::warning, number, line, at,
      (value.empty() ? std::string("an empty value") : inQuotes(value)) +
          " means off: only \"true\" (in any letter case) starts the plugin switched on" +
          (in(looksOn) ? "; write true" : "; write true or false"));
}

void checkUnknownKey(Check& check, std::size_t number, std::string_view line,
                     std::string_view key) {
  const auto entry = parseCatalogueLine(line).kind;
  if (entry == CatalogueLineKind::entry || entry == CatalogueLineKind::badHash) return;
  if (key.empty()) {
    check.diagnostics.add(Severity::warning, number, line, trimBlanks(line),
                          "this line has no key before \"=\": the plugin skips it");
    return;
  }
  std::string squeezed;
  for (const char c : key)
    if (c != ' ' && c != '\t' && c != '_' && c != '-') squeezed += asciiLower(c);
  std::string hint;
  for (const std::string_view known : {"modactivatekey", "defaultenabled"}) {
    if (squeezed == known || editDistanceWithin(squeezed, known, 3) <= 3)
      hint = "; keys are lower case, in one word: did you mean " + std::string(known) + "?";
  }
  check.diagnostics.add(
      Severity::warning, number, line, key,
      "unknown setting " + inQuotes(key) +
          ": the plugin knows only modactivatekey and defaultenabled and skips this line" + hint);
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
    check.diagnostics.add(
        Severity::warning, number, line, trimmed,
        "this line of [Settings] has no \"=\": the plugin skips it; settings are written "
        "key=value, such as modactivatekey=F5");
    return;
  }
  // outsideSettings
  const auto asSetting = parseSettingsLine(line, true);
  if (asSetting.kind != SettingsLineKind::modActivateKey &&
      asSetting.kind != SettingsLineKind::defaultEnabled)
    return;
  check.diagnostics.add(
      Severity::warning, number, line, asSetting.key,
      tools::escaped(asSetting.key) + " is not in a [Settings] section (it stands " +
          where(walked) +
          "): the plugin ignores it; put it under a [Settings] header at the start of a line");
}

// A header with blanks before it is no header to the settings pass.
void checkIndentedHeader(Check& check, const WalkedLine& walked) {
  const auto trimmed = walked.trimmed;
  if (!trimmed.starts_with('[') || walked.line.starts_with('[')) return;
  const bool opens = parseSettingsLine(trimmed, false).opensSettings;
  if (opens && !walked.inSettings)
    check.diagnostics.add(
        Severity::warning, walked.number, walked.line, trimmed,
        "this [Settings] header is indented: the plugin takes a settings header only with "
        "\"[\" at the very start of the line, so it ignores the settings under it; remove the "
        "blanks before it");
  else if (!opens && walked.inSettings)
    check.diagnostics.add(
        Severity::note, walked.number, walked.line, trimmed,
        "this header is indented, so the plugin's settings pass does not see it: to it, the "
        "[Settings] section above goes on below this line");
}

// A letter key's code comes from the keyboard layout; say which one the checker assumed.
void noteKeyLayout(Check& check, const SettingLine& last) {
  if (!check.summary.keyFromLayout) return;
  const auto value = parseSettingsLine(last.text, true).value;
  check.diagnostics.add(
      Severity::note, last.line, last.text, value,
      "a letter key is looked up in the keyboard layout of the machine the game runs on; with a "
      "US layout, " +
          inQuotes(value) + " is the " + keyLabel(check.summary.keyCode) + " key (" +
          hex(check.summary.keyCode) + "), which this check assumes");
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
                              "the plugin takes this line as a [Settings] header because it "
                              "contains \"[Settings]\"");
      else if (!parsed.opensSettings && lowerCased(line).find("[settings]") != std::string::npos)
        check.diagnostics.add(Severity::warning, number, line, line,
                              inQuotes(trimmed) +
                                  " is not the settings header: letter case matters, write "
                                  "[Settings]; the plugin ignores the settings under this one");
      return;
    case SettingsLineKind::modActivateKey: checkKeyName(check, number, line, parsed); return;
    case SettingsLineKind::defaultEnabled:
      checkEnabledValue(check, number, line, parsed.value);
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
      check.diagnostics.add(Severity::warning, here.line, columnOf(here.text, here.key),
                            tools::escaped(next.key) + " is set again at line " +
                                std::to_string(next.line) +
                                "; the last one wins, so this line has no effect",
                            here.line);
    } else if (lines == &check.keyLines) {
      noteKeyLayout(check, here);
    }
  }
}

}  // namespace corvantide::check
