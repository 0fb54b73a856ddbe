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
  if (!isSettingLine(line)) return;
  addWording(
      check, number, line,
      settingOutsideSettingsMessage(parseSettingsLine(line, true).key, walked.sectionHeader));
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
  if (walked.isHeader)
    if (auto message = settingsHeaderMessage(line, trimmed, parsed, walked.inSettings))
      addWording(check, number, line, std::move(*message));
  switch (parsed.kind) {
    case SettingsLineKind::header: return;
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
