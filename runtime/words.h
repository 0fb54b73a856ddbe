#pragma once
// The words of what the plugin does with a line it cannot use as written. The load log and the
// checker both say it, with these functions, so a player reads the same sentence in both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "exec/conversion.h"
#include "natives/call_sections.h"

namespace corvantide {

// How much a message asks of the player: a note explains, a warning is a line read otherwise
// than it looks, an error a line (or more) the plugin does not use.
enum class Level : std::uint8_t { note, warning, error };
const char* levelName(Level level);

// One message about one line: its level, the text it points at (a view into the line; its
// start gives the column) and the words.
struct Wording {
  Level level = Level::error;
  std::string_view at;
  std::string text;
};

// A user's text in double quotes (in single quotes when it holds double quotes and no single
// one), escaped and cut by escaped(), so that a message never carries a raw tab, CR or terminal
// escape, nor a megabyte of one line.
std::string inQuotes(std::string_view text);

// A line a reader would take for a remark (";", "#" or "//" first): not worth a message.
bool looksLikeRemark(std::string_view trimmed);

// The modactivatekey line `line` with its value `value`, read as `key` (resolveKeyName): nothing
// for a usable key name with a key in the keyboard layout, else the warning (the plugin then uses
// F5, or for a letter with no key in the layout a code that no key reports).
// `layout` names the keyboard layout the letter was looked up in ("your keyboard layout", "a US
// layout").
std::optional<Wording> keyNameMessage(std::string_view line, std::string_view value,
                                      const KeyName& key, std::string_view layout);

// A line of a switch key (defaultenabled, writelog, shownotices, reloadonsave) with its value:
// nothing for true or false, else a note or warning that says what the plugin takes it for.
std::optional<Wording> switchValueMessage(SettingsLineKind key, std::string_view line,
                                          std::string_view value);

// A call line whose name the catalogue does not hold (an empty name included); the checker adds
// its suggestions after these words.
std::string unknownNativeMessage(std::string_view name);

// A call line without "(" or ")" (the trimmed line): the text it points at and the words.
Wording missingParenthesesMessage(std::string_view trimmedLine);

// A call whose number of arguments differs from its native's parameters. `declared` is the
// parameter text of the native's catalogue entry.
std::string argumentCountMessage(std::string_view name, std::string_view declared,
                                 std::size_t paramCount, std::size_t argCount,
                                 bool anyEmptyArgument);

// What a conversion error costs in the list `target`.
std::string runContext(ListId target);

// Argument `position` (1-based) `arg` of native `name` cannot be converted for its parameter
// (`declaration`, e.g. "int hour"; empty: none known). The checker adds its hints after these
// words.
std::string conversionMessage(std::size_t position, std::string_view arg, std::string_view name,
                              std::string_view declaration, const ConversionError& error,
                              ListId target);

// Why a header shaped like a once-section selects no list (onceNoButton, onceBadLevel, or a
// level outside 1 to 10); empty for any other header.
std::string deadHeaderReason(std::string_view trimmedHeader, const SectionHeader& header);

// One message as a line of a report, with its line end, in the form compilers use:
// "FILE:LINE:COLUMN: error: words" ("FILE: error: words" for line 0, the file as a whole). The
// file name is escaped; the words are taken as they are.
std::string diagnosticLine(std::string_view fileName, std::size_t line, std::size_t column,
                           Level level, std::string_view words);
// The line that stands for messages of one kind not shown: "FILE:LINE:COLUMN: note: and 1,234
// more lines like this (not shown)", at the last one shown.
std::string repeatsLine(std::string_view fileName, std::size_t line, std::size_t column,
                        std::size_t count);
// `text` with A to Z lower-cased.
std::string lowerCased(std::string_view text);

// Counts per list, by listIndex, as the log and the checker's summary give them: "loop 4, B1 1"
// (lists with none left out), or "none".
std::string listCounts(const std::array<std::size_t, callListCount>& counts);

// A key code as messages name it: its key's name ("F5", "K", "7"), or "no key".
std::string keyLabel(std::uint32_t code);
// A value in hexadecimal with a 0x prefix and capital digits: "0x74".
std::string hexText(std::uint64_t value);

// A count with a comma between each group of three digits: "1,234,567".
std::string withThousands(std::size_t count);

}  // namespace corvantide
