/*
 * Turns the text of a configuration file into values in the global settings, and translates
 * between key names and virtual-key codes. readSettings walks the text line by line, lets
 * parseSettingsLine classify each line, and acts on the kind it gets back; whether the pass is
 * inside [Settings] is carried from one line to the next. The on/off key is not stored here: its
 * name is returned as text, and resolveKeyName turns such a name into a code in a separate step.
 */
#include "config/settings.h"

#include "config/text.h"
#include "host/host.h"

namespace corvantide {

Settings settings;

namespace {

// Settings keys and values are trimmed of spaces, tabs, CR and LF (not of other white space).
std::string_view trimSettingText(std::string_view text) {
  // Text made only of these characters must return here; past this point both searches find
  // something, so the length is at least 1.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

SettingsLine parseSettingsLine(std::string_view line, bool inSettings) {
  SettingsLine result;
  if (line.empty()) return result;
  // Only the very first character counts: " [Other]" with a leading space is no header and leaves
  // the section open.
  if (line.front() == '[') {
    result.kind = SettingsLineKind::header;
    result.opensSettings = line.find("[Settings]") != std::string_view::npos;
    return result;
  }
  if (!inSettings) {
    result.kind = SettingsLineKind::outsideSettings;
    return result;
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    result.kind = SettingsLineKind::noEquals;
    return result;
  }
  auto value = line.substr(equals + 1);
  // Only the value is cut. A ";" before the "=" stays in the key, so ";writelog=true" has the key
  // ";writelog" and ends as unknownKey.
  value = value.substr(0, value.find(';'));  // the rest of the line is a remark
  result.key = trimSettingText(line.substr(0, equals));
  result.value = trimSettingText(value);
  result.kind = SettingsLineKind::unknownKey;
  if (result.key == "modactivatekey") {
    result.kind = SettingsLineKind::modActivateKey;
    return result;
  }
  // Relies on the four switch kinds standing together in the enum: i = 2 gives showNotices. Keys
  // match in exact case, so "WriteLog" stays unknownKey.
  for (std::size_t i = 0; i < switchKeyCount; ++i) {
    const auto kind = static_cast<SettingsLineKind>(
        static_cast<int>(SettingsLineKind::defaultEnabled) + static_cast<int>(i));
    if (result.key == switchKeyName(kind)) result.kind = kind;
  }
  return result;
}

bool settingIsTrue(std::string_view value) { return equalsLowerCased(value, "true"); }

std::optional<bool> readSwitchValue(std::string_view value) {
  if (settingIsTrue(value)) return true;
  if (equalsLowerCased(value, "false")) return false;
  return std::nullopt;
}

std::string_view switchKeyName(SettingsLineKind kind) {
  switch (kind) {
    case SettingsLineKind::defaultEnabled: return "defaultenabled";
    case SettingsLineKind::writeLog: return "writelog";
    case SettingsLineKind::showNotices: return "shownotices";
    case SettingsLineKind::reloadOnSave: return "reloadonsave";
    default: return {};
  }
}

std::string readSettings(std::string_view fileText, SettingsRead* read,
                         SettingsObserver* observer) {
  // defaultEnabled is not reset with the other three: a file without that key leaves the value it
  // had before the pass.
  const Settings defaults;
  settings.writeLog = defaults.writeLog;
  settings.showNotices = defaults.showNotices;
  settings.reloadOnSave = defaults.reloadOnSave;
  bool inSettings = false;
  std::string_view keyName;
  std::size_t pos = 0;
  while (pos < fileText.size()) {
    // Outside [Settings] only a header line matters: go straight to the next one.
    if (!inSettings && (pos = findLineStartingWith(fileText, pos, '[', false)) == fileText.size())
      break;
    const auto line = takeLine(fileText, pos);
    const auto parsed = parseSettingsLine(line, inSettings);
    // inSettings still holds the state before this line, so the observer gets the header that ends
    // a section but not the one that opens it from outside.
    if (observer && inSettings) observer->settingsLine(line, parsed);
    switch (parsed.kind) {
      case SettingsLineKind::header: inSettings = parsed.opensSettings; break;
      case SettingsLineKind::modActivateKey:
        keyName = parsed.value;
        if (read) read->keyName = {line, parsed.value};
        break;
      case SettingsLineKind::defaultEnabled:
        settings.defaultEnabled = settingIsTrue(parsed.value);
        break;
      case SettingsLineKind::writeLog:
        // An unreadable value sets the default again instead of keeping an earlier line's value:
        // "writelog=false" followed by "writelog=maybe" ends as true.
        settings.writeLog = readSwitchValue(parsed.value).value_or(defaults.writeLog);
        break;
      case SettingsLineKind::showNotices:
        settings.showNotices = readSwitchValue(parsed.value).value_or(defaults.showNotices);
        break;
      case SettingsLineKind::reloadOnSave:
        settings.reloadOnSave = readSwitchValue(parsed.value).value_or(defaults.reloadOnSave);
        break;
      default: break;
    }
    if (read && parsed.kind >= SettingsLineKind::defaultEnabled &&
        parsed.kind <= SettingsLineKind::reloadOnSave)
      read->switches[static_cast<std::size_t>(parsed.kind) -
                     static_cast<std::size_t>(SettingsLineKind::defaultEnabled)] = {line,
                                                                                    parsed.value};
  }
  return std::string(keyName);
}

KeyName resolveKeyName(std::string_view name) {
  // Only names of up to three characters besides white space are keys: read them into a small
  // buffer, so that no memory is asked for (a load counts a finding about a key name even when
  // memory runs out).
  char buffer[3];
  std::size_t size = 0;
  for (const char c : name) {
    if (isCSpace(c)) continue;
    // A fourth character that is not white space ends the read before it could be written past the
    // buffer.
    if (size == sizeof buffer) return {};
    buffer[size++] = c;
  }
  const std::string_view compact(buffer, size);
  if (compact.size() == 1) {
    const char c = compact.front();
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      return {static_cast<std::uint8_t>(host::keyScan(c) & 0xFF), true};  // shift state dropped
    // A digit's character code is also its virtual-key code: "7" gives 0x37.
    if (c >= '0' && c <= '9') return {static_cast<std::uint32_t>(c), false};
    return {};
  }
  if (compact.size() >= 2 && compact.size() <= 3 && compact.front() == 'F') {
    // "F12" reads as 1, then 1 * 10 + 2 = 12, which gives 0x70 + 11 = 0x7B. "F13" falls through to
    // no code.
    std::uint32_t number = 0;
    for (std::size_t i = 1; i < compact.size(); ++i) {
      if (compact[i] < '0' || compact[i] > '9') return {};
      number = number * 10 + static_cast<std::uint32_t>(compact[i] - '0');
    }
    // "F01" is no key name: only the plain forms F1 to F12.
    if (compact[1] != '0' && number >= 1 && number <= 12) return {0x70 + number - 1, false};
  }
  return {};
}

std::optional<std::uint32_t> readKeyName(std::string_view name) {
  return resolveKeyName(name).code;
}

std::uint32_t keyNameToVirtualKey(std::string_view name) {
  return virtualKeyOf(resolveKeyName(name));
}

std::string keyCodeName(std::uint32_t code) {
  static constexpr std::string_view functionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                      "F7", "F8", "F9", "F10", "F11", "F12"};
  // 0x74 picks index 4, "F5".
  if (code >= 0x70 && code <= 0x7B) return std::string(functionKeys[code - 0x70]);
  if ((code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A))
    return std::string(1, static_cast<char>(code));
  return {};
}

}  // namespace corvantide
