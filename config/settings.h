#pragma once
// The [Settings] section: the on/off key and whether the plugin starts switched on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvantide {

struct Settings {
  std::uint32_t modActivateKey = 0;  // Windows virtual-key code; 0 is no key, so no switching
  bool defaultEnabled = false;
  bool writeLog = true;       // Corvantide.log at every load
  bool showNotices = false;   // a subtitle after a load that set lines aside
  bool reloadOnSave = false;  // reload when the file's stamp changes while switched on
};

extern Settings settings;

inline constexpr std::uint32_t vkF5 = 0x74;

// What one line (as read) is to the settings pass.
enum class SettingsLineKind {
  empty,
  header,           // first character "["; opensSettings says whether it holds "[Settings]"
  outsideSettings,  // any other line while not in a [Settings] section
  noEquals,
  modActivateKey,
  defaultEnabled,
  writeLog,
  showNotices,
  reloadOnSave,
  unknownKey,
};
struct SettingsLine {
  SettingsLineKind kind = SettingsLineKind::empty;
  bool opensSettings = false;
  std::string_view key;    // trimmed; from noEquals on... set for the three key kinds
  std::string_view value;  // trimmed, cut at the first ";"
};
// Classifies one line; `inSettings` is whether the pass is inside a [Settings] section.
SettingsLine parseSettingsLine(std::string_view line, bool inSettings);

// True if a defaultenabled value means on: "true" in any letter case, nothing else.
bool settingIsTrue(std::string_view value);

// The value of writelog, shownotices or reloadonsave: "true" or "false" in any letter case;
// nothing for any other value, which leaves the key's default.
std::optional<bool> readSwitchValue(std::string_view value);

// The four keys whose values are true or false, in the order of SettingsLineKind.
inline constexpr std::size_t switchKeyCount = 4;
// The key of a switch (defaultEnabled to reloadOnSave): "defaultenabled", "writelog"...
std::string_view switchKeyName(SettingsLineKind kind);

// The lines that decided the settings in one settings pass: for the on/off key and each switch,
// the last line that set it and its value (views into the file text; an empty line: none).
struct SettingLineRead {
  std::string_view line;
  std::string_view value;
};
struct SettingsRead {
  SettingLineRead keyName;
  std::array<SettingLineRead, switchKeyCount> switches;  // defaultenabled first
};

// Told every line the settings pass reads inside [Settings], as it reads it (a load record
// listens; nothing is kept otherwise).
class SettingsObserver {
 public:
  virtual ~SettingsObserver() = default;
  virtual void settingsLine(std::string_view line, const SettingsLine& parsed) = 0;
};

// Runs the settings pass over a whole file: first gives writelog, shownotices and reloadonsave
// their defaults, then sets settings.defaultEnabled (and the three) at each line of its key, and
// returns the last modactivatekey value (empty if none). `read`, when given, gets the lines;
// `observer`, when given, each line read inside [Settings].
std::string readSettings(std::string_view fileText, SettingsRead* read = nullptr,
                         SettingsObserver* observer = nullptr);

// A key name read: the virtual-key code of a usable name, and whether the keyboard layout was
// asked for it (one letter: the code then depends on the layout of the machine).
struct KeyName {
  std::optional<std::uint32_t> code;
  bool usedLayout = false;
};
// Reads a key name: F1 to F12, one letter (through the keyboard layout) or one digit, white space
// anywhere ignored. No code for every other name, the empty one included.
KeyName resolveKeyName(std::string_view name);

// Virtual-key code of a usable key name (resolveKeyName), or nothing.
std::optional<std::uint32_t> readKeyName(std::string_view name);

// The on/off key the loader sets for a key name read: its code, or F5 for an unusable name.
constexpr std::uint32_t virtualKeyOf(const KeyName& key) { return key.code.value_or(vkF5); }

// Virtual-key code of a key name as the loader sets it: readKeyName, or F5 for an unusable name.
std::uint32_t keyNameToVirtualKey(std::string_view name);

// The name of a virtual-key code as a player writes it ("F5", "K", "7"), for the codes of F1 to
// F12, the digits and the letters A to Z; the empty text for every other code.
std::string keyCodeName(std::uint32_t code);

}  // namespace corvantide
