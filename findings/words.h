#pragma once
// The words a player reads about a line the plugin cannot use as written. The load log, the
// checker and the simulator all say it with these functions, so a player reads the same sentence
// everywhere. Every message has one first line of about 100 characters that says what is wrong,
// what the plugin does with the line and what to write instead, in the words of the file (no
// function names, no key codes where a key's name says it); what explains more goes into its
// detail, shown on a line of its own.
//
// The call-line words (words_calls.cpp) read the catalogue as it stands now: `names` and
// `signatures`.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "exec/conversion.h"
#include "findings/quote.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"

namespace corvantide {

// How much a message asks of the player: a note explains, a warning is a line read otherwise
// than it looks, an error a line (or more) the plugin does not use.
enum class Level : std::uint8_t { note, warning, error };
const char* levelName(Level level);

// The one sure replacement a message knows for a piece of its line: `at` (a view into the line)
// replaced by `text` makes the line what the message says to write. `label` says it in the
// message's words ("write SET_PLAYER_INVINCIBLE"). Only where there is exactly one such text.
struct Fix {
  std::string_view at;
  std::string text;
  std::string label;
};

// One message about one line: its level, the text it points at (a view into the line; its
// start gives the column), the first line and the detail (may be empty), and its fix, if any.
struct Wording {
  Level level = Level::error;
  std::string_view at;
  std::string text;
  std::string detail;
  std::optional<Fix> fix = std::nullopt;
};

// A user's text in double quotes (in single quotes when it holds double quotes and no single
// one), escaped and cut by escaped(), so that a message never carries a raw tab, CR or terminal
// escape, nor a megabyte of one line.
std::string inQuotes(std::string_view text);

// A line a reader would take for a remark (";", "#" or "//" first).
bool looksLikeRemark(std::string_view trimmed);

// --- Settings ---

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

// A line of [Settings] whose key the plugin does not read (`key`, trimmed; may be empty): the
// warning, with the nearest key it reads when one is near. Nothing for a catalogue entry, which
// counts wherever it stands.
std::optional<Wording> unknownSettingMessage(std::string_view line, std::string_view key);
// A line of [Settings] without "=": the warning; nothing for an empty line, a remark, a header or
// a line with "(" (a call or a catalogue entry, told where those are).
std::optional<Wording> settingWithoutEqualsMessage(std::string_view trimmedLine);

// Whether each message above has words for its line, decided without asking for memory: a load
// counts a finding whose words it cannot make. The same decisions the messages make.
bool keyNameFinds(std::string_view value, const KeyName& key);
bool switchValueFinds(std::string_view value);
bool unknownSettingFinds(std::string_view line);
bool settingWithoutEqualsFinds(std::string_view trimmedLine);

// A line of a key the plugin reads (modactivatekey and the four switches), wherever it stands.
bool isSettingLine(std::string_view line);
// Such a line outside [Settings] (`key` a view into it), under the header `header` (trimmed; no
// data before the first header): the plugin ignores it.
Wording settingOutsideSettingsMessage(std::string_view key, std::string_view header);
// A setting's line, with its key `key` (a view into the line), set again by the line `nextLine`
// (from 1) with the key `nextKey`: the plugin ignores this one.
Wording settingSetAgainMessage(std::string_view key, std::string_view nextKey,
                               std::size_t nextLine);

// --- Section headers ---

// Where a line stands, for messages: "in "[CLOCK]"", or "before the first section header" for
// `header` without data.
std::string whereWords(std::string_view header);

// A header line `line` (`trimmed` without its blanks) as the settings pass reads it (`parsed`,
// read with `inSettings` as it stood before this line): a [Settings] header written otherwise,
// a header that looks like [Settings] but is none, an indented header the settings pass does not
// take for one. Nothing for a header written as it is read.
std::optional<Wording> settingsHeaderMessage(std::string_view line, std::string_view trimmed,
                                             const SettingsLine& parsed, bool inSettings);
// A header that selects list `id` but is written otherwise than the plugin reads it
// ("[HASH_ONCE_B01]"): the note; nothing for one written as read.
std::optional<Wording> listHeaderReadAsMessage(std::string_view trimmed, ListId id);
// The header of list `id` again, first at line `firstLine`: the note.
Wording listHeaderAgainMessage(std::string_view trimmed, ListId id, std::size_t firstLine);

// What is wrong with a header that selects no list although it looks meant as a call section,
// and what to write instead; both empty for any other header.
struct HeaderWords {
  std::string problem;
  std::string fix;
};
HeaderWords deadHeaderWords(std::string_view trimmedHeader, const SectionHeader& header);
// Whether deadHeaderWords has words for that header, decided without making them (no memory
// asked): what a load counts.
bool deadHeaderLooksMeant(std::string_view trimmedHeader, const SectionHeader& header);
// Whether a line under such a header is a call line the plugin never runs: anything but a
// remark, a catalogue entry or a setting, which count wherever they stand. `line` as written.
bool isCallUnderDeadHeader(std::string_view line, std::string_view trimmedLine);
// The severity of such a header: an error when call lines stand under it (lines never run), a
// warning when none do.
inline Level deadHeaderLevel(std::size_t callLines) {
  return callLines > 0 ? Level::error : Level::warning;
}
// The first line for such a header; `callLines`, when counted, is how many call lines stand
// under it.
std::string deadHeaderMessage(const HeaderWords& words, std::optional<std::size_t> callLines);

// --- Call lines (words_calls.cpp) ---

// A native call written as an argument, as lines copied from forums and other tools do:
// "PLAYER_ID()" in "SET_PLAYER_WANTED_LEVEL(PLAYER_ID(), 0, false)". The plugin ends the
// arguments at the first ")", so such a piece is "PLAYER_ID(" to it.
struct CallAsArgument {
  std::size_t index = 0;   // of the argument, from 0
  std::string_view piece;  // the argument as the plugin cut it (a view into the line)
  std::string shown;       // as the player wrote it: "PLAYER_ID()", "GET_VEHICLE_PED_IS_IN(...)"
  std::string_view word;   // what stands for its result in a call line: "player", "ped",
                           // "vehicle"; empty for any other native
};
// The first argument of `argumentText` (a call line's, as parseCallLine cut it) that is written as
// a call of a name (a namespace prefix such as "PLAYER::" allowed), if any.
std::optional<CallAsArgument> callAsArgument(std::string_view argumentText);

// The call line that a line copied from a forum or another tool means, in the file's words:
// namespace prefixes dropped, PLAYER_ID(), PLAYER_PED_ID() and GET_VEHICLE_PED_IS_IN(...) given as
// arguments written player, ped and vehicle, and what follows the call's closing parenthesis left
// out. Only when it differs from the line, names a native of the catalogue with as many arguments
// as its parameters, and nothing else in it is a call.
std::optional<std::string> forumLineFix(std::string_view trimmedLine);

// A call line whose name the catalogue does not hold (the trimmed line and its reading). When
// the words have no fix of their own (another letter case of a known name, a namespace prefix
// before one, a hash in place of a name, an empty name or an empty catalogue), `nearest` is asked
// for catalogue names near it, the best first, and they are offered.
Wording unknownNativeMessage(std::string_view trimmedLine, const CallLine& line,
                             const std::function<std::vector<std::string>()>& nearest = nullptr);
// "; did you mean A, B or C?" for the options, or nothing for none.
std::string didYouMean(const std::vector<std::string>& options);

// A call line without "(" or ")" (the trimmed line). `declared` is the parameter text of the
// native the whole line names, when it names one.
Wording missingParenthesesMessage(std::string_view trimmedLine,
                                  std::optional<std::string_view> declared);

// A call whose number of arguments differs from its native's parameters: the trimmed line, its
// reading, the native's parameter kinds and the parameter text of its catalogue entry.
Wording argumentCountMessage(std::string_view trimmedLine, const CallLine& line,
                             const ParamList& params, std::string_view declared);

// What is wrong with an argument the plugin cannot convert for its parameter, and what the
// parameter takes, in the file's words; no error text of the conversion itself.
struct ArgumentWords {
  std::string problem;  // "is not a whole number"
  std::string fix;      // "write a whole number such as 3"
  std::string takes;    // "takes a whole number"
};
ArgumentWords conversionWords(std::string_view arg, ParamType type, Pointee pointee,
                              const ConversionError& error);

// Argument `index` (from 0) of the call line `line` (read from `trimmedLine`) cannot be
// converted, so list `target` stops there. `declaration` is the parameter's declaration
// ("int hour"; empty: none known).
Wording conversionMessage(std::string_view trimmedLine, const CallLine& line,
                          const ParamList& params, std::size_t index, std::string_view declaration,
                          const ConversionError& error, ListId target);

// For a pointer parameter given `arg` in place of an "&" form: the "&" form to write ("write
// &vehicle", "write &") and what it gives the native.
struct OutFormWords {
  std::string fix;
  std::string gives;
  std::string replacement;  // the "&" form itself, as the fix writes it
};
OutFormWords outFormWords(std::string_view arg, Pointee pointee);

// A call of the list `target` after the call on line `stopLine` (from 1), whose argument cannot
// be converted: the list stops there, so this call is never made.
Wording afterStopMessage(std::string_view trimmedLine, std::size_t stopLine, ListId target);

// What a call that cannot be converted costs in the list `target`: the detail's words.
std::string stopContext(ListId target);

// A call line of list `target` (`line`, read from `trimmedLine`; `untrimmed` as written) with
// more than the call on it: a catalogue entry, which the plugin also runs as a call; a ")" before
// the "(", so the arguments run to the end of the line; text after the ")" that ends the
// arguments, which the plugin ignores (a second call after ";" is lost with it). Nothing for a
// line that is only its call, for a remark after the call (remarks are what the plugin ignores),
// or for the rest of a call written as an argument (whose own message tells).
std::optional<Wording> callLineExtraMessage(std::string_view untrimmed,
                                            std::string_view trimmedLine, const CallLine& line,
                                            ListId target);
// Whether a call line may have such a message, decided from its parentheses alone (no memory,
// no reading): something stands after its first ")", or the ")" comes before the "(". A reader
// asks for the words only then.
bool callLineMayHaveExtra(std::string_view trimmedLine);

// A line outside the call sections, `line` as written (`trimmedLine` without blanks), under the
// header `header` (trimmed; no data before the first header; `inSettings` as the settings pass
// stands there), read as a call line (`call`) and as a catalogue line (`entry`): a call of a known
// native, which the plugin never runs there; a call-shaped line of an unknown name; a catalogue
// entry without a parameter list. Nothing for a remark, a setting, a catalogue entry or any other
// line.
std::optional<Wording> lineOutsideCallSectionsMessage(std::string_view line,
                                                      std::string_view trimmedLine,
                                                      std::string_view header, bool inSettings,
                                                      const CallLine& call,
                                                      const CatalogueLine& entry);

// A line with a carriage return that ends no line (`line` as read, without its line end): the
// warning, pointing at the first such one; nothing for a line without one.
std::optional<Wording> loneCarriageReturnMessage(std::string_view line);

// A plain number given to a pointer parameter (the native takes it for an address): argument
// `what` ("argument 2 '5' of GET_PED_NEARBY_VEHICLES"), of the parameter `param` (its declaration
// in quotes, or "its parameter"), written `arg` and pushed as `slot`. In the game the native
// usually faults on it; the plugin then stops the fault and sets the line aside.
Wording noAddressMessage(std::string_view what, std::string_view param, std::string_view arg,
                         std::uint64_t slot, Pointee pointee);
// The same finding as the likely cause a fault's line in the log gives: "argument 2 '5' is no
// address; write &5" (argument `index` from 0).
std::string noAddressCause(std::size_t index, std::string_view arg, Pointee pointee);

// --- Faults inside natives (words_faults.cpp) ---
// Made in place (FixedText), as a fault's line is written at the fault, where nothing may be
// allocated.

// What the processor reported: "writing at address 0x5", "an integer division by zero".
void writeFaultWhat(FixedText& out, const host::NativeFault& fault);
// The first line's words of a fault in the native `name` (escaped): of a line of a list
// (`listLine`), which the plugin sets aside until the next load, or one of the plugin's own
// calls, after which it ends the frame's work. A stack overflow is told as not stopped.
void writeFaultWords(FixedText& out, std::string_view name, const host::NativeFault& fault,
                     bool listLine);
// What the plugin does after a fault in a list's line: "the plugin stopped this call and sets
// the line aside until the file is loaded again".
inline constexpr std::string_view faultSetAsideWords =
    "the plugin stopped this call and sets the line aside until the file is loaded again";
// The subtitle: "Corvantide stopped a fault in NAME (Corvantide.ini line 44); Corvantide.log says
// more". `line` 0: one of the plugin's own calls. `logged`: the log has the fault's line.
void writeFaultSubtitle(FixedText& out, std::string_view name, std::string_view fileName,
                        std::size_t line, bool logged);
// The words of the log's last line once more faults came than it shows: "and 3 more faults
// after these (not shown)".
void writeFaultsNotShown(FixedText& out, std::size_t count);

// --- Report lines ---

// A whole number in decimal digits, appended (no allocation).
template <class Out>
void appendNumber(Out& out, std::uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The form of diagnosticLine below, appended to `out` (a std::string, or a FixedText where
// nothing may be allocated), the file name escaped already.
template <class Out>
void writeDiagnostic(Out& out, std::string_view escapedFile, std::size_t line, std::size_t column,
                     Level level, std::string_view words, std::string_view detail = {}) {
  out.append(escapedFile);
  if (line > 0) {
    out.push_back(':');
    appendNumber(out, line);
    out.push_back(':');
    appendNumber(out, column);
  }
  out.append(": ");
  out.append(std::string_view(levelName(level)));
  out.append(": ");
  out.append(words);
  out.push_back('\n');
  if (!detail.empty()) {
    out.append("    ");
    out.append(detail);
    out.push_back('\n');
  }
}

// One message as lines of a report, in the form compilers use:
// "FILE:LINE:COLUMN: error: words" ("FILE: error: words" for line 0, the file as a whole), and
// the detail, when there is one, on a line of its own indented by four spaces. Each line ends in
// a line end. The file name is escaped; the words are taken as they are.
std::string diagnosticLine(std::string_view fileName, std::size_t line, std::size_t column,
                           Level level, std::string_view words, std::string_view detail = {});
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
// A value in hexadecimal with a 0x prefix and capital digits: "0x74" (hashes; never keys).
std::string hexText(std::uint64_t value);

// A count with a comma between each group of three digits: "1,234,567".
std::string withThousands(std::size_t count);

}  // namespace corvantide
