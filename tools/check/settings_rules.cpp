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

// A line the settings pass skips, or reads as something else than it looks.
void checkSkippedLine(Check& check, const WalkedLine& walked) {
  const auto number = walked.number;
  const auto line = walked.line;
  const auto trimmed = walked.trimmed;
  if (walked.settings.kind == SettingsLineKind::noEquals) {
    if (auto message = settingWithoutEqualsMessage(trimmed))
      addWording(check, number, line, std::move(*message));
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
  const auto kind = walked.settings.kind;
  if (!isSettingKind(kind)) return;
  check.settingLines[settingIndex(kind)].push_back(
      {walked.number, walked.line, walked.settings.key});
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
    case SettingsLineKind::unknownKey:
      if (auto message = unknownSettingMessage(line, parsed.key))
        addWording(check, number, line, std::move(*message));
      return;
    case SettingsLineKind::noEquals:
    case SettingsLineKind::outsideSettings: checkSkippedLine(check, walked); break;
    case SettingsLineKind::empty:
    default: break;
  }
  checkIndentedHeader(check, walked);
}

void finishSettingLine(Check& check, std::size_t number) {
  for (std::size_t index = 0; index < check.settingLines.size(); ++index) {
    const auto& lines = check.settingLines[index];
    auto& seen = check.settingSeen[index];
    if (seen >= lines.size() || lines[seen].line != number) continue;
    const auto& here = lines[seen++];
    if (seen < lines.size()) {
      const auto& next = lines[seen];
      addWording(check, here.line, here.text,
                 settingSetAgainMessage(here.key, next.key, next.line));
    } else if (index == 0) {
      noteKeyLayout(check, here);
    }
  }
}

}  // namespace corvantide::check
