/*
 * Builds the English wording of what is reported about a configuration (settings values, native
 * calls, section headers) and the small formatters for counts, codes and whole diagnostic lines.
 * Names, values and arguments quoted in a message pass through escaped() or inQuotes(), so a
 * control character or broken byte in them cannot disturb the output. Where a function returns an
 * optional or can return an empty string as its reason, that means there is nothing to report.
 * diagnosticLine and repeatsLine come last, setting position and level around finished words.
 */
#include "runtime/words.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "config/text.h"
#include "natives/text.h"
#include "runtime/quote.h"

namespace corvantide {

const char* levelName(Level level) {
  switch (level) {
    case Level::note: return "note";
    case Level::warning: return "warning";
    case Level::error: return "error";
  }
  // Reached only by a value outside the three enumerators, which then counts as the gravest level.
  return "error";
}

std::string inQuotes(std::string_view text) {
  // Double quotes are the rule; single quotes are taken only when the text holds a double quote
  // and no single one, which spares the escapes. A text holding both gets double quotes, with its
  // own double quotes escaped below.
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

std::optional<Wording> keyNameMessage(std::string_view line, std::string_view value,
                                      const KeyName& key, std::string_view layout) {
  if (value.empty()) {
    // With no "=" in the line, find gives npos, npos + 1 wraps to 0 and the whole line is taken.
    const auto afterEquals = trimBlanks(line.substr(line.find('=') + 1));
    return Wording{Level::warning, afterEquals,
                   afterEquals.starts_with(';')
                       ? "the \";\" starts a remark, so the key name is empty and the on/off key "
                         "is F5"
                       : "the key name is empty, so the on/off key is F5"};
  }
  // This case has a code, so it must be tested before the return for keys that were resolved. 0xFF
  // counts as a failure only when it came from the keyboard layout.
  if (key.code && key.usedLayout && *key.code == 0xFF)
    return Wording{Level::warning, value,
                   inQuotes(value) + " has no key in " + std::string(layout) +
                       ", so the on/off key is 0xFF, which no key reports: the plugin can never "
                       "be switched on; use F1 to F12 or a digit"};
  if (key.code) return std::nullopt;
  std::string hint = "use F1 to F12 (with a capital F), one letter or one digit";
  std::string compact;
  // Blanks are dropped before the shape is tested, so "f 5" is recognised like "f5" and the hint
  // can spell out "F5". The size test below makes sure at least one digit follows the letter;
  // without it a lone "f" would pass as a function key.
  for (const char c : value)
    if (!isCSpace(c)) compact.push_back(c);
  if (compact.size() >= 2 && compact[0] == 'f' &&
      compact.find_first_not_of("0123456789", 1) == std::string::npos)
    hint = "function keys are written with a capital F: F" + compact.substr(1);
  else if (compact.size() >= 2 && compact[0] == 'F' &&
           compact.find_first_not_of("0123456789", 1) == std::string::npos)
    hint = "the function keys are F1 to F12, written without leading zeros";
  return Wording{
      Level::warning, value,
      inQuotes(value) + " is not a key name the plugin knows, so the on/off key is F5; " + hint};
}

std::optional<Wording> switchValueMessage(SettingsLineKind key, std::string_view line,
                                          std::string_view value) {
  if (readSwitchValue(value)) return std::nullopt;
  // An empty value has no text of its own to point at, so the message points at the trimmed line
  // instead.
  const auto at = value.empty() ? trimBlanks(line) : value;
  const auto shown = value.empty() ? std::string("an empty value") : inQuotes(value);
  if (key != SettingsLineKind::defaultEnabled) {
    const auto name = std::string(switchKeyName(key));
    // writeLog is the one key handled here whose default is true; a new switch that defaults to
    // true must be added to this test, or its message names the wrong default.
    const bool on = key == SettingsLineKind::writeLog;
    return Wording{Level::warning, at,
                   shown + " is neither true nor false, so " + name + " keeps its default (" +
                       (on ? "true" : "false") + "); write true or false"};
  }
  // From here on the key is defaultEnabled, where an unrecognised value means off rather than a
  // kept default. "OFF" therefore does what it says and earns a note, while "yes" does the
  // opposite of what it says and earns a warning. An empty value is in neither list and ends in
  // the warning too.
  const auto lower = lowerCased(value);
  static constexpr std::string_view looksOn[] = {"1",       "yes",    "y", "on",
                                                 "enabled", "enable", "t", "active"};
  static constexpr std::string_view looksOff[] = {"0", "no", "n", "off", "disabled", "disable"};
  const auto in = [&](const auto& words) {
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
  };
  if (in(looksOff))
    return Wording{Level::note, at,
                   inQuotes(value) + " means off, as every value but \"true\" does"};
  return Wording{
      Level::warning, at,
      shown + " means off: only \"true\" (in any letter case) starts the plugin switched on" +
          (in(looksOn) ? "; write true" : "; write true or false")};
}

std::string unknownNativeMessage(std::string_view name) {
  if (name.empty()) return "no native name before \"(\": the plugin skips this line";
  return "unknown native " + inQuotes(name) + ": the plugin skips this line";
}

// Looks for "(" only: a line that has one is reported as lacking ")", so the caller must already
// know that a parenthesis is missing. A line lacking both is reported for the "(".
Wording missingParenthesesMessage(std::string_view trimmedLine) {
  if (trimmedLine.find('(') == std::string_view::npos)
    return {Level::error, trimmedLine,
            "missing \"(\": the plugin skips this line; a call is written NAME(arguments)"};
  // An empty piece at the end of the line, the place where the ")" is missing.
  return {Level::error, trimmedLine.substr(trimmedLine.size()),
          "missing \")\": the plugin skips this line"};
}

std::string argumentCountMessage(std::string_view name, std::string_view declared,
                                 std::size_t paramCount, std::size_t argCount,
                                 bool anyEmptyArgument) {
  const auto shownName = escaped(name);
  auto message =
      shownName + " takes " +
      (paramCount == 0
           ? std::string("no arguments")
           : std::to_string(paramCount) + (paramCount == 1 ? " argument" : " arguments") + " (" +
                 escaped(trimBlanks(declared)) + ")") +
      " but this line gives " + std::to_string(argCount) + ": the plugin skips this call";
  // A single empty argument given to a native that takes none means something such as a blank
  // stands between the parentheses, so the advice is to remove it. In other cases with an empty
  // piece, the hint explains why the count may be higher than expected.
  if (paramCount == 0 && argCount == 1 && anyEmptyArgument)
    message += "; write " + shownName + "() with nothing between the parentheses";
  else if (anyEmptyArgument)
    message += " (an empty piece between commas counts as an argument)";
  return message;
}

std::string runContext(ListId target) {
  if (target.loop)
    return "the call is never made, and the calls after it in [HASH_LOOP] are dropped every "
           "frame";
  return "the call is never made, and the calls after it in " + listName(target) +
         " are dropped each time the list runs";
}

std::string conversionMessage(std::size_t position, std::string_view arg, std::string_view name,
                              std::string_view declaration, const ConversionError& error,
                              ListId target) {
  const auto what = "argument " + std::to_string(position) + " " + inQuotes(arg) + " of " +
                    escaped(name) + " cannot be converted";
  // For outTooMany the sentence leaves the parameter out; other errors name its declaration, or
  // "its parameter" when no declaration is given.
  if (error.place == ErrorPlace::outTooMany)
    return what + " (\"" + error.what() + "\"): " + runContext(target);
  const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
  return what + " for " + param + " (\"" + error.what() + "\"): " + runContext(target);
}

std::string deadHeaderReason(std::string_view trimmed, const SectionHeader& header) {
  // 11 is the length of "[HASH_ONCE_". The min keeps substr from throwing on a shorter header,
  // which leaves an empty rest.
  const auto afterPrefix = trimmed.substr(std::min(trimmed.size(), std::size_t{11}));
  switch (header.kind) {
    case SectionKind::onceNoButton:
      if (afterPrefix.empty() || afterPrefix.front() == ']')
        return inQuotes(trimmed) + " has no button letter after \"[HASH_ONCE_\"";
      // A lower-case button letter gets the corrected header spelled out: subtracting 32 turns
      // ASCII "b" into "B", so "[HASH_ONCE_b3]" yields "write [HASH_ONCE_B3]".
      if (std::string_view("byxa").find(afterPrefix.front()) != std::string_view::npos)
        return "the button letter " + inQuotes(afterPrefix.substr(0, 1)) +
               " must be upper case: write [HASH_ONCE_" +
               std::string(1, static_cast<char>(afterPrefix.front() - 32)) +
               escaped(afterPrefix.substr(1));
      return inQuotes(afterPrefix.substr(0, 1)) +
             " is no button: the buttons are B, Y, X and A, as in [HASH_ONCE_B1]";
    case SectionKind::onceBadLevel:
      return inQuotes(trimmed) +
             " has no usable level after its button letter: write a level from 1 to 10, as in "
             "[HASH_ONCE_" +
             std::string(1, buttonLetter(header.button)) + "1]";
    case SectionKind::once:
      // A level from 1 to 10 gives no reason; 0 or 11, say, was read as a number but has no list.
      if (header.level >= 1 && header.level <= maxLevel) return {};
      return "level " + std::to_string(header.level) + " of " + inQuotes(trimmed) +
             " is outside 1 to 10, so this section feeds no list";
    default: return {};
  }
}

std::string withThousands(std::size_t count) {
  auto digits = std::to_string(count);
  // Works from the right, so a comma already inserted never shifts the places still to come:
  // 1234567 becomes 1234,567 and then 1,234,567. Three digits or fewer stay as they are.
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string diagnosticLine(std::string_view fileName, std::size_t line, std::size_t column,
                           Level level, std::string_view words) {
  auto out = escaped(fileName);
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
    out += ':';
    out += std::to_string(column);
  }
  out += ": ";
  out += levelName(level);
  out += ": ";
  out += words;
  out += "\n";
  return out;
}

// Here count is the number of further lines beyond those shown, and the position is printed even
// if line is 0.
std::string repeatsLine(std::string_view fileName, std::size_t line, std::size_t column,
                        std::size_t count) {
  return escaped(fileName) + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": note: and " + withThousands(count) + " more " + (count == 1 ? "line" : "lines") +
         " like this (not shown)\n";
}

std::string listCounts(const std::array<std::size_t, callListCount>& counts) {
  std::string out;
  for (std::size_t index = 0; index < callListCount; ++index) {
    // Lists with a count of zero are left out, and if that leaves nothing the result is "none".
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

std::string hexText(std::uint64_t value) {
  // Room for "0x", the 16 digits of the largest value and the NUL, 19 bytes in all.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace corvantide
