// The shared words: quoting, the settings, the section headers and the report's lines. The words
// of call lines are in words_calls.cpp.
#include "findings/words.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "config/text.h"
#include "findings/quote.h"
#include "findings/suggestions.h"
#include "natives/text.h"

namespace corvantide {

const char* levelName(Level level) {
  switch (level) {
    case Level::note: return "note";
    case Level::warning: return "warning";
    case Level::error: return "error";
  }
  // Reached only by a value outside the enum, which then reads as the gravest level.
  return "error";
}

std::string inQuotes(std::string_view text) {
  // Single marks are used only for a text that holds double marks and no single ones, which then
  // needs no backslashes. A text with both kinds gets double marks, and its own double marks are
  // escaped below.
  const char mark =
      text.find('"') != std::string_view::npos && text.find('\'') == std::string_view::npos ? '\''
                                                                                            : '"';
  // escaped() writes every escape with a backslash and letters or digits, so a mark in its
  // output is one of the text's own.
  std::string out(1, mark);
  for (const char c : escaped(text)) {
    if (c == mark) out += '\\';
    out += c;
  }
  out += mark;
  return out;
}

bool looksLikeRemark(std::string_view trimmed) {
  return trimmed.starts_with(';') || trimmed.starts_with('#') || trimmed.starts_with("//");
}

std::string lowerCased(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = asciiLower(c);
  return out;
}

// --- Settings ---

bool keyNameFinds(std::string_view value, const KeyName& key) {
  // Empty values and names without a code are both findings. A code of 0xFF is one only when it
  // came from the keyboard layout, where it means that no key types the character.
  if (value.empty() || !key.code) return true;
  return key.usedLayout && *key.code == 0xFF;
}

bool switchValueFinds(std::string_view value) { return !readSwitchValue(value); }

// A line that reads as a catalogue entry, even one with a bad hash, is not taken for a misspelled
// setting.
bool unknownSettingFinds(std::string_view line) {
  const auto entry = parseCatalogueLine(line).kind;
  return entry != CatalogueLineKind::entry && entry != CatalogueLineKind::badHash;
}

// Lines that hold a "(" or start with "[" are left out along with remarks, so that calls and
// headers are not reported as settings lacking their "=".
bool settingWithoutEqualsFinds(std::string_view trimmedLine) {
  return !trimmedLine.empty() && !looksLikeRemark(trimmedLine) &&
         trimmedLine.find('(') == std::string_view::npos && !trimmedLine.starts_with('[');
}

bool isSettingLine(std::string_view line) {
  const auto kind = parseSettingsLine(line, true).kind;
  // Relies on the order of the enumerators: every setting key must stand between modActivateKey
  // and reloadOnSave. isCallUnderDeadHeader() tests the same range from the other side, so a key
  // added outside it would be taken for a call there.
  return kind >= SettingsLineKind::modActivateKey && kind <= SettingsLineKind::reloadOnSave;
}

Wording settingOutsideSettingsMessage(std::string_view key, std::string_view header) {
  return {Level::warning, key,
          escaped(key) +
              " stands outside [Settings]: the plugin ignores it; put it under the [Settings] "
              "header",
          "it stands " + whereWords(header) +
              "; a [Settings] header counts only with \"[\" at the very start of its line"};
}

std::optional<Wording> keyNameMessage(std::string_view line, std::string_view value,
                                      const KeyName& key, std::string_view layout) {
  if (!keyNameFinds(value, key)) return std::nullopt;
  if (value.empty()) {
    // Without a "=", find() gives npos and npos + 1 wraps to 0, so the whole line is taken instead
    // of substr() throwing.
    const auto afterEquals = trimBlanks(line.substr(line.find('=') + 1));
    if (afterEquals.starts_with(';'))
      return Wording{Level::warning,
                     afterEquals,
                     "the \";\" starts a remark, so the key name is empty: the plugin uses F5; "
                     "write the key before the \";\"",
                     {}};
    return Wording{Level::warning,
                   afterEquals,
                   "the key name is empty: the plugin uses F5; write a key name such as F9",
                   {}};
  }
  // `key.code` is tested before it is read, as a name that resolved to nothing also gets this far.
  if (key.code && key.usedLayout && *key.code == 0xFF)
    return Wording{Level::warning, value,
                   inQuotes(value) + " has no key in " + std::string(layout) +
                       ": the plugin can never be switched on; write F1 to F12 or a digit",
                   "a letter is looked up in the keyboard layout of the machine the game runs "
                   "on, and no key there types this one"};
  // From here on the name has no code at all: the empty value and the 0xFF code have returned
  // above. Blanks are dropped so that "f 9" is judged like "f9".
  std::string compact;
  for (const char c : value)
    if (!isCSpace(c)) compact.push_back(c);
  // True for any first character followed only by digits, so "x12" passes as well; the branches
  // below check for the F themselves. The size test keeps a lone "f" out.
  const bool fNumber =
      compact.size() >= 2 && compact.find_first_not_of("0123456789", 1) == std::string::npos;
  std::string fix = "write F1 to F12, one letter or one digit";
  std::string detail =
      "the plugin knows the keys F1 to F12 (with a capital F), the letters and the digits";
  std::string capital = compact;  // "f9" as "F9"
  if (!capital.empty()) capital[0] = 'F';
  // The capital form is proposed only if it resolves, so "f9" leads to "write F9". A name such as
  // "F13" that got here without a code falls to the next branch, which gives the range instead.
  if (fNumber && compact[0] == 'f' && resolveKeyName(capital).code) {
    fix = "write ";
    fix += capital;
    detail = "function keys are written with a capital F";
  } else if (fNumber && (compact[0] == 'F' || compact[0] == 'f')) {
    fix = "write F1 to F12";
    detail = "the function keys are F1 to F12, with a capital F and no leading zero";
  }
  return Wording{Level::warning, value,
                 inQuotes(value) + " is no key name: the plugin uses F5 instead; " + fix,
                 std::move(detail)};
}

std::optional<Wording> switchValueMessage(SettingsLineKind key, std::string_view line,
                                          std::string_view value) {
  if (!switchValueFinds(value)) return std::nullopt;
  // An empty value has no text to point at, so the finding marks the whole line.
  const auto at = value.empty() ? trimBlanks(line) : value;
  const auto shown = value.empty() ? std::string("an empty value") : inQuotes(value);
  // The other switches keep a default when their value is unreadable, and the message names it:
  // true for writeLog, false for the rest. defaultEnabled has its own wording below, because
  // anything but "true" simply means off.
  if (key != SettingsLineKind::defaultEnabled) {
    const auto name = std::string(switchKeyName(key));
    const bool on = key == SettingsLineKind::writeLog;
    return Wording{Level::warning,
                   at,
                   shown + " is neither true nor false: " + name + " keeps its default, " +
                       (on ? "true" : "false") + "; write true or false",
                   {}};
  }
  const auto lower = lowerCased(value);
  static constexpr std::string_view looksOn[] = {"1",       "yes",    "y", "on",
                                                 "enabled", "enable", "t", "active"};
  static constexpr std::string_view looksOff[] = {"0", "no", "n", "off", "disabled", "disable"};
  // Generic because the two word lists are arrays of different lengths. `lower` makes the match
  // hold in any letter case.
  const auto in = [&](const auto& words) {
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
  };
  // Only a note, since the plugin starts switched off, just as the word asks. A word that looks
  // like "on" gets a warning below, because the plugin does the opposite.
  if (in(looksOff))
    return Wording{
        Level::note, at, inQuotes(value) + " means off, as every value but \"true\" does", {}};
  return Wording{Level::warning, at,
                 shown + " is not true: the plugin starts switched off; " +
                     (in(looksOn) ? "write true" : "write true or false"),
                 "only \"true\", in any letter case, starts the plugin switched on"};
}

std::optional<Wording> unknownSettingMessage(std::string_view line, std::string_view key) {
  if (!unknownSettingFinds(line)) return std::nullopt;
  // With no key there is nothing to compare or to point at, so the whole line is marked and the
  // search for a near key is skipped.
  if (key.empty())
    return Wording{Level::warning,
                   trimBlanks(line),
                   "this line has no key before \"=\": the plugin skips it; write key=value, such "
                   "as modactivatekey=F5",
                   {}};
  // Letter case and separators are removed first so that they use up none of the allowed edits:
  // "Mod_Activate-Key" becomes "modactivatekey", an exact match.
  std::string squeezed;
  for (const char c : key)
    if (c != ' ' && c != '\t' && c != '_' && c != '-') squeezed += asciiLower(c);
  // The keys the plugin reads, as its settings pass names them.
  std::array<std::string_view, 1 + switchKeyCount> known{"modactivatekey"};
  // Counts up from defaultEnabled, so the switch keys must be consecutive enumerators starting
  // there, switchKeyCount of them. Slot 0 is taken by modactivatekey, hence i + 1.
  for (std::size_t i = 0; i < switchKeyCount; ++i)
    known[i + 1] = switchKeyName(static_cast<SettingsLineKind>(
        static_cast<int>(SettingsLineKind::defaultEnabled) + static_cast<int>(i)));
  std::string fix;
  std::string list;
  std::optional<Fix> sure;
  for (std::size_t i = 0; i < known.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + std::string(known[i]);
    // Beyond the limit editDistanceWithin() returns 4, so the test holds only for names within
    // three edits. "modactivekey" is two insertions from "modactivatekey" and gets the suggestion.
    if (squeezed == known[i] || editDistanceWithin(squeezed, known[i], 3) <= 3) {
      fix = "; write " + std::string(known[i]);
      sure = Fix{key, std::string(known[i]), "write " + std::string(known[i])};
    }
  }
  return Wording{Level::warning, key,
                 "unknown setting " + inQuotes(key) + ": the plugin skips this line" + fix,
                 "the plugin knows only " + list + ", each in lower case and one word",
                 std::move(sure)};
}

std::optional<Wording> settingWithoutEqualsMessage(std::string_view trimmedLine) {
  if (!settingWithoutEqualsFinds(trimmedLine)) return std::nullopt;
  return Wording{Level::warning,
                 trimmedLine,
                 "this line of [Settings] has no \"=\": the plugin skips it; write key=value, "
                 "such as modactivatekey=F5",
                 {}};
}

// This goes on the earlier of the two lines, the one without effect; `nextKey` and `nextLine` tell
// where the key is set again.
Wording settingSetAgainMessage(std::string_view key, std::string_view nextKey,
                               std::size_t nextLine) {
  return {Level::warning, key,
          escaped(nextKey) + " is set again at line " + std::to_string(nextLine) +
              ": the plugin ignores this line; keep one of them",
          "the last line that sets a key wins"};
}

// --- Section headers ---

std::string whereWords(std::string_view header) {
  // A null pointer, not an empty text, stands for "no header yet": a default string_view has one.
  // An empty view into a real line would be quoted as a header.
  if (header.data() == nullptr) return "before the first section header";
  return "in " + inQuotes(header);
}

namespace {

// Whether `text` holds `lowerWord` (in lower case) in any letter case.
bool holdsInAnyCase(std::string_view text, std::string_view lowerWord) {
  // Adding on the left avoids the wrap that text.size() - lowerWord.size() would give for a text
  // shorter than the word.
  for (std::size_t at = 0; at + lowerWord.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < lowerWord.size() && asciiLower(text[at + i]) == lowerWord[i]) ++i;
    if (i == lowerWord.size()) return true;
  }
  return false;
}

}  // namespace

// Handles two separate cases: lines the settings pass accepts as headers, then indented ones it
// does not see as headers. In the second case `inSettings` matters, as there is something to say
// only if the unseen header would have changed the section.
std::optional<Wording> settingsHeaderMessage(std::string_view line, std::string_view trimmed,
                                             const SettingsLine& parsed, bool inSettings) {
  if (parsed.kind == SettingsLineKind::header) {
    // Text around the header is enough to get here: "[Settings] keys" still opens the section, but
    // differs from the plain form.
    if (parsed.opensSettings && trimmed != "[Settings]")
      return Wording{Level::note,
                     line,
                     "the plugin takes this line as a [Settings] header, as it contains "
                     "\"[Settings]\"",
                     {}};
    // Catches a header that differs only in letter case, such as "[SETTINGS]", which ends up
    // opening no settings section. Other headers yield no message.
    if (!parsed.opensSettings && holdsInAnyCase(line, "[settings]"))
      return Wording{Level::warning, line,
                     inQuotes(trimmed) +
                         " is not the settings header: the plugin ignores the settings under it; "
                         "write [Settings]",
                     "letter case matters in headers"};
    return std::nullopt;
  }
  // A header with blanks before it is no header to the settings pass.
  if (!trimmed.starts_with('[') || line.starts_with('[')) return std::nullopt;
  // Parses the text without its blanks to learn what the header would have done at the start of
  // the line.
  const bool opens = parseSettingsLine(trimmed, false).opensSettings;
  if (opens && !inSettings)
    return Wording{
        Level::warning, trimmed,
        "this [Settings] header is indented: the plugin ignores the settings under it; remove "
        "the blanks before it",
        "the plugin takes a settings header only with \"[\" at the very start of the line"};
  if (!opens && inSettings)
    return Wording{
        Level::note, trimmed,
        "this header is indented: the plugin reads the lines below it as [Settings] lines",
        "a header ends the [Settings] section only with \"[\" at the very start of the line"};
  // The indented header would have left the section as it was: a settings header inside the
  // settings, or another header outside them.
  return std::nullopt;
}

std::optional<Wording> listHeaderReadAsMessage(std::string_view trimmed, ListId id) {
  const auto name = listName(id);
  // The header was recognised as this list although it is spelled differently; only the exact
  // spelling passes without a note.
  if (trimmed == name) return std::nullopt;
  return Wording{
      Level::note, trimmed, "the plugin reads this header as " + name + "; write it so", {}};
}

Wording listHeaderAgainMessage(std::string_view trimmed, ListId id, std::size_t firstLine) {
  return {Level::note,
          trimmed,
          listName(id) + " appears again (first at line " + std::to_string(firstLine) +
              "): the plugin adds its calls after those of the first",
          {}};
}

namespace {

enum class HeaderLike : std::uint8_t { neither, loop, once };

// A header that selects nothing, read without blanks and in lower case: does it begin like the
// loop header or like a once header?
HeaderLike headerLike(std::string_view trimmed) {
  // Both prefixes have ten characters, so one index serves both and one length ends the loop.
  // Changing either to another length would break the indexing below.
  constexpr std::string_view loop = "[hash_loop", once = "[hash_once";
  std::size_t matched = 0;
  bool loopSoFar = true, onceSoFar = true;
  for (const char c : trimmed) {
    // Skipped without advancing `matched`, so "[Hash_ Loop]" still compares as "[hash_loop".
    if (c == ' ' || c == '\t') continue;
    const char lower = asciiLower(c);
    loopSoFar = loopSoFar && lower == loop[matched];
    onceSoFar = onceSoFar && lower == once[matched];
    // Stops before `matched` could index past the prefixes; whatever follows the tenth character
    // plays no part.
    if (++matched == loop.size()) break;
  }
  // A text that ran out early may have matched so far, as "[hash" does, but it fits both headers
  // and so counts as neither.
  if (matched < loop.size()) return HeaderLike::neither;
  return loopSoFar ? HeaderLike::loop : onceSoFar ? HeaderLike::once : HeaderLike::neither;
}

}  // namespace

// Decides whether a header under which nothing runs was meant as a call section and so deserves a
// message. deadHeaderWords() asks it first, so both must cover the same kinds.
bool deadHeaderLooksMeant(std::string_view trimmed, const SectionHeader& header) {
  switch (header.kind) {
    case SectionKind::onceNoButton:
    case SectionKind::onceBadLevel: return true;
    // A once header parses with any level, so the range is checked here: level 11 is reported when
    // maxLevel is 10.
    case SectionKind::once: return header.level < 1 || header.level > maxLevel;
    case SectionKind::loop: return false;
    case SectionKind::none:
    default: return headerLike(trimmed) != HeaderLike::neither;
  }
}

HeaderWords deadHeaderWords(std::string_view trimmed, const SectionHeader& header) {
  // Empty words tell the caller that there is nothing to report. The cases below also rely on this
  // check: `once` is reached only with a level out of range, and `none` only with a header that
  // looks like one of the two.
  if (!deadHeaderLooksMeant(trimmed, header)) return {};
  // Eleven is the length of "[HASH_ONCE_", so "[HASH_ONCE_b1]" leaves "b1]". The min() is needed
  // because substr() throws when it starts past the end, which a shorter header would cause.
  const auto afterPrefix = trimmed.substr(std::min(trimmed.size(), std::size_t{11}));
  switch (header.kind) {
    case SectionKind::onceNoButton:
      // The empty test must come first: the front() calls here and below need at least one
      // character.
      if (afterPrefix.empty() || afterPrefix.front() == ']')
        return {inQuotes(trimmed) + " has no button letter",
                "write a button and a level, as in [HASH_ONCE_B1]"};
      // Only the letter changes and the rest is kept, so "b1]" is answered with "write
      // [HASH_ONCE_B1]".
      if (std::string_view("byxa").find(afterPrefix.front()) != std::string_view::npos)
        return {"the button letter " + inQuotes(afterPrefix.substr(0, 1)) + " is lower case",
                "write [HASH_ONCE_" +
                    std::string(1, static_cast<char>(afterPrefix.front() - 'a' + 'A')) +
                    escaped(afterPrefix.substr(1))};
      return {inQuotes(afterPrefix.substr(0, 1)) + " is no button",
              "write B, Y, X or A, as in [HASH_ONCE_B1]"};
    case SectionKind::onceBadLevel:
      return {inQuotes(trimmed) + " has no level after its button letter",
              "write a level from 1 to 10, as in [HASH_ONCE_" +
                  std::string(1, buttonLetter(header.button)) + "1]"};
    case SectionKind::once:
      return {"level " + std::to_string(header.level) + " of " + inQuotes(trimmed) +
                  " is outside 1 to 10",
              "write a level from 1 to 10"};
    case SectionKind::loop: return {};
    case SectionKind::none:
    default:
      // The check at the top has ruled out `neither`, so what is not like the loop header is like
      // a once header.
      if (headerLike(trimmed) == HeaderLike::loop)
        return {inQuotes(trimmed) + " is not the loop header",
                "write [HASH_LOOP], in capitals, alone on its line"};
      return {inQuotes(trimmed) + " is not a [HASH_ONCE_...] header",
              "write it in capitals, without blanks, as in [HASH_ONCE_B1]"};
  }
}

// Works by elimination: a line that is no remark, no catalogue line and no setting counts as a
// call, whether or not it could be read as one.
bool isCallUnderDeadHeader(std::string_view line, std::string_view trimmedLine) {
  if (looksLikeRemark(trimmedLine)) return false;
  const auto entry = parseCatalogueLine(line).kind;
  if (entry == CatalogueLineKind::entry || entry == CatalogueLineKind::badHash) return false;
  const auto setting = parseSettingsLine(line, true).kind;
  return setting < SettingsLineKind::modActivateKey || setting > SettingsLineKind::reloadOnSave;
}

std::string deadHeaderMessage(const HeaderWords& words, std::optional<std::size_t> callLines) {
  // An unknown number of lines is worded like zero, so the message never states a count that was
  // not given.
  const auto lines = callLines.value_or(0);
  const auto does =
      lines == 0   ? std::string("the plugin runs no call under it")
      : lines == 1 ? std::string("the plugin never runs the call line under it")
                   : "the plugin never runs the " + withThousands(lines) + " call lines under it";
  return words.problem + ": " + does + "; " + words.fix;
}

// --- Report lines ---

std::string withThousands(std::size_t count) {
  auto digits = std::to_string(count);
  // Works from the right, so an inserted comma does not shift the places still to come: 1234567
  // becomes 1234,567 and then 1,234,567. Stopping at 3 keeps a comma from the front of 123.
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string diagnosticLine(std::string_view fileName, std::size_t line, std::size_t column,
                           Level level, std::string_view words, std::string_view detail) {
  std::string out;
  writeDiagnostic(out, escaped(fileName), line, column, level, words, detail);
  return out;
}

// `count` is the number of further lines left out, not the total, and picks "line" or "lines".
// Unlike the wording functions, this returns a finished line with its line break.
std::string repeatsLine(std::string_view fileName, std::size_t line, std::size_t column,
                        std::size_t count) {
  return escaped(fileName) + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": note: and " + withThousands(count) + " more " + (count == 1 ? "line" : "lines") +
         " like this (not shown)\n";
}

// Lists without calls are left out and the rest follow in index order; "none" stands for all of
// them being zero, so the result is never empty.
std::string listCounts(const std::array<std::size_t, callListCount>& counts) {
  std::string out;
  for (std::size_t index = 0; index < callListCount; ++index) {
    if (counts[index] == 0) continue;
    if (!out.empty()) out.append(", ");
    out.append(listTag(listAt(index))).append(" ").append(std::to_string(counts[index]));
  }
  return out.empty() ? "none" : out;
}

std::string keyLabel(std::uint32_t code) {
  auto name = keyCodeName(code);
  return name.empty() ? std::string("no key") : name;
}

// The longest result is "0x", 16 digits and the terminating NUL, 19 bytes in all, so 24 are
// enough. The cast makes the argument match %llX on platforms where uint64_t is another type.
std::string hexText(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace corvantide
