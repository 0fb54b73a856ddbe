/*
 * Finds arguments that are read otherwise than they look, and words a warning for each.
 * judgeArgument takes the text, the parameter's type and the slot already prepared, and settles on
 * one finding: its tests run in a fixed order and the first that applies wins.
 * argumentFindingWords is then given that finding with the same argument, and works out again from
 * the text whatever numbers the message shows. Nothing is kept between the two, so a finding must
 * be worded with the argument it was judged from.
 */
#include "findings/argument_findings.h"

#include <string>

#include "exec/conversion.h"
#include "exec/out_arguments.h"
#include "findings/quote.h"

namespace corvantide {

namespace {

// `text` without the quote marks around it.
std::string_view withoutQuotes(std::string_view text) {
  // Only a closing mark equal to the opening one is dropped: "'abc" and "'abc'" both give "abc". A
  // lone mark becomes empty text, which is why emptiness is tested again before back().
  if (text.empty() || (text.front() != '"' && text.front() != '\'')) return text;
  const char mark = text.front();
  text.remove_prefix(1);
  if (!text.empty() && text.back() == mark) text.remove_suffix(1);
  return text;
}

bool isHandle(ParamType type) {
  return type == ParamType::PED || type == ParamType::PLAYER || type == ParamType::VEHICLE;
}

// Any type but PED and PLAYER falls through to vehicle, so ask isHandle first. This, handleKeyword
// and handleMeaning have to agree on each type, or a warning would advise a word that
// judgeArgument reports again.
SlotSource handleSource(ParamType type) {
  return type == ParamType::PED      ? SlotSource::ped
         : type == ParamType::PLAYER ? SlotSource::player
                                     : SlotSource::vehicle;
}

std::string_view handleKeyword(ParamType type) {
  return type == ParamType::PED ? "ped" : type == ParamType::PLAYER ? "player" : "vehicle";
}

std::string_view handleMeaning(ParamType type) {
  return type == ParamType::PED      ? "your character"
         : type == ParamType::PLAYER ? "your player"
                                     : "your character's vehicle";
}

// An "&N" whose count asks the native to write past its place: the bytes it asks for.
std::optional<std::uint64_t> outCountBytes(const PushedArgument& argument) {
  // Has a value only when the count is too large for the cell. "&127" needs 1024 bytes and gives
  // nothing; "&128" needs 1032 and is returned. Counts that are not known before the call, and
  // pointers that are not count-first, give nothing as well.
  if (argument.pointee == Pointee::none || !isOutArgumentText(argument.text)) return std::nullopt;
  const auto converted = convertOutArgument(argument.text, argument.pointee);
  if (converted.error) return std::nullopt;  // reported as an error where it is converted
  const auto bytes = outArgumentBytes(argument.hash, argument.index, converted.fill);
  if (!bytes || *bytes <= outCellBytes) return std::nullopt;
  return bytes;
}

// Whole numbers read only in part, and hashes made of what does not look like a name.
ArgumentFinding judgeLooseNumber(const PushedArgument& argument) {
  const auto text = argument.text;
  const auto type = argument.type;
  if (type == ParamType::INT || type == ParamType::BOOL || type == ParamType::ENTITY) {
    // Words the conversion reads as such, and numbers it reads whole, are as they look.
    if (type == ParamType::BOOL && boolWordValue(text)) return ArgumentFinding::none;
    // A context source means the text was one of the context words, so there is no number to have
    // been cut short.
    if (type == ParamType::ENTITY && argument.pushed.source != SlotSource::fixed)
      return ArgumentFinding::none;
    // The decimal reading stops at the first character that does not belong: "12abc" is read for 2
    // of its 5 characters, so it counts as read in part.
    return decimalReadLength(text) == text.size() ? ArgumentFinding::none
                                                  : ArgumentFinding::numberReadInPart;
  }
  // Types not handled above, such as FLOAT, leave here without a finding, as do hashes written
  // with a 0x prefix.
  if (type != ParamType::HASH || text.starts_with("0x") || text.starts_with("0X"))
    return ArgumentFinding::none;
  // Must come before the length comparison, where an empty text would match with a length of 0 and
  // pass for a number.
  if (text.empty()) return ArgumentFinding::emptyHash;
  if (decimalReadLength(text) == text.size()) return ArgumentFinding::numberAsHashName;
  // A quote mark anywhere in the name counts, not just one at its start, since all of the text
  // goes into the hash.
  if (text.find_first_of("\"'") != std::string_view::npos) return ArgumentFinding::quotedHash;
  return ArgumentFinding::none;
}

}  // namespace

ArgumentFinding judgeArgument(const PushedArgument& argument) {
  // Tested first because the text of a nested call is only a fragment, and judging the fragment by
  // its type would give a misleading finding.
  if (argument.nested) return ArgumentFinding::callAsArgument;
  const auto text = argument.text;
  // An argument with a cell was accepted as an "&" form for a pointer, so its count is the one
  // thing left to judge.
  if (argument.pushed.cell != PreparedArgument::noCell)
    return outCountBytes(argument) ? ArgumentFinding::outCountTooLarge : ArgumentFinding::none;
  const bool outForm = isOutArgumentText(text);
  // CHAR has to be settled before the pointee test below: its text is pushed as the address of a
  // copy, not as a plain number.
  if (argument.type == ParamType::CHAR) {
    if (outForm) return ArgumentFinding::textOutForm;
    return text.starts_with('"') || text.starts_with('\'') ? ArgumentFinding::quotedText
                                                           : ArgumentFinding::none;
  }
  // Anything but the parameter's own word is reported, including another context word, such as
  // "player" for a PED.
  if (isHandle(argument.type))
    return contextSourceOf(text) != handleSource(argument.type) ? ArgumentFinding::handleIgnored
                                                                : ArgumentFinding::none;
  // With cells and CHAR already dealt with, a pointer parameter that gets here receives a plain
  // number, the same condition as in pushesNumberForPointer.
  if (argument.pointee != Pointee::none) return ArgumentFinding::numberForPointer;
  if (outForm && argument.type == ParamType::HASH) return ArgumentFinding::hashOutForm;
  return judgeLooseNumber(argument);
}

// The finding must come from judgeArgument for this same argument. Cases that break out of the
// switch, which are `none` and a nested call that cannot be found again in the line, end in the
// general wording at the bottom.
Wording argumentFindingWords(ArgumentFinding finding, const PushedArgument& argument,
                             std::string_view trimmedLine, const CallLine& line,
                             std::string_view declaration) {
  const auto text = argument.text;
  const auto name = escaped(line.name);
  const auto what =
      "argument " + std::to_string(argument.index + 1) + " " + inQuotes(text) + " of " + name;
  const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
  const auto notAPointer = param + " is not a pointer, and only pointer parameters take & forms";
  // No call is being made here, so a default context stands in; the number matters to the messages
  // about fixed values.
  const auto slot = slotFor(argument.pushed.source, argument.pushed.value, PlayerContext{});
  const auto warning = [&](std::string words, std::string detail = {}) {
    return Wording{Level::warning, text, std::move(words), std::move(detail)};
  };
  switch (finding) {
    case ArgumentFinding::none: break;
    case ArgumentFinding::callAsArgument: {
      const auto nested = callAsArgument(line.argumentText);
      if (!nested) break;
      const auto fix = forumLineFix(trimmedLine);
      const auto rewrite = fix ? "; write " + escaped(*fix) : std::string();
      const auto word = nested->word.empty() ? std::string("its value") : std::string(nested->word);
      // A handle parameter gets its context value whatever is written, so the message names that
      // value. For other types the cut-off text really is read, and the message quotes it.
      if (isHandle(argument.type)) {
        const auto meaning = std::string(handleMeaning(argument.type));
        return {Level::warning, nested->piece,
                nested->shown + " cannot be an argument: the plugin passes " + meaning +
                    " anyway; write " + word,
                param + " always receives " + meaning + rewrite};
      }
      return {Level::warning, nested->piece,
              nested->shown + " cannot be an argument: the plugin reads " + inQuotes(text) +
                  " in its place; write " + word,
              "the plugin ends the arguments at the first \")\"" + rewrite};
    }
    case ArgumentFinding::textOutForm:
      return warning(what + " is passed as the text " + inQuotes(text) + "; drop the &",
                     notAPointer);
    case ArgumentFinding::quotedText:
      return warning(what + " keeps its quote marks: the plugin passes them with the text; write " +
                     escaped(withoutQuotes(text)));
    case ArgumentFinding::handleIgnored:
      return warning(what + " is ignored: " + param + " always receives " +
                         std::string(handleMeaning(argument.type)) + "; write " +
                         std::string(handleKeyword(argument.type)),
                     isOutArgumentText(text) ? notAPointer : std::string());
    case ArgumentFinding::numberForPointer:
      return noAddressMessage(what, param, text, slot, argument.pointee);
    case ArgumentFinding::hashOutForm:
      return warning(what + " is hashed with its &, to " + hexText(slot) + "; drop the &",
                     notAPointer);
    case ArgumentFinding::numberReadInPart: {
      const bool entity = argument.type == ParamType::ENTITY;
      // The same 32 bits print differently by type: all bits set shows as 4294967295 for an ENTITY
      // and as -1 for INT or BOOL.
      const auto read = entity ? std::to_string(static_cast<std::uint32_t>(slot))
                               : std::to_string(static_cast<std::int32_t>(slot));
      const auto literal = readHexLiteral(text);
      const bool hexadecimal = literal.status == ReadStatus::ok;
      // For "0x1F" the decimal reading stops after the 0, so the message says 0 was read and
      // advises 31. For "12abc" there is no hexadecimal value, and the advice is the 12 that was
      // read.
      const auto meant = !hexadecimal ? read
                         : entity     ? std::to_string(literal.value)
                                      : std::to_string(static_cast<std::int32_t>(literal.value));
      return warning(what + (hexadecimal ? " is hexadecimal" : " is not a whole number") +
                         ": the plugin reads " + read + "; write " + meant,
                     "whole numbers are read in decimal up to the first other character; the "
                     "rest is ignored");
    }
    case ArgumentFinding::emptyHash:
      return warning(what +
                     " is empty: the plugin passes the hash 0; write a name or 0x and digits");
    case ArgumentFinding::numberAsHashName: {
      const auto number = readUnsignedDecimal(text);
      // When the digits cannot be read as an unsigned number there is no value to offer, so the
      // words describe the form to write and no fix is attached.
      const bool readable = number.status == ReadStatus::ok;
      auto words = warning(
          what + " is hashed as a name, to " + hexText(slot) +
              (readable ? "; write " + hexText(number.value) + " for the number " + escaped(text)
                        : std::string("; write 0x and hexadecimal digits for a number")),
          "hash arguments take a name such as GADGET_PARACHUTE, which the plugin "
          "hashes, or 0x and hexadecimal digits");
      // The fix swaps the whole argument for the same number in hexadecimal, which a hash
      // parameter takes as a number instead of hashing it as a name.
      if (readable) words.fix = Fix{text, hexText(number.value), "write " + hexText(number.value)};
      return words;
    }
    case ArgumentFinding::quotedHash:
      return warning(what + " keeps its quote marks: the plugin hashes them too; write " +
                     escaped(withoutQuotes(text)));
    case ArgumentFinding::outCountTooLarge: {
      // Converted again for the count itself, as outCountBytes returns only the bytes. For "&200"
      // the detail shows 200 entries needing 8 + 1600 = 1608 bytes against the 1024 of a cell.
      const auto converted = convertOutArgument(text, argument.pointee);
      const auto bytes = outCountBytes(argument).value_or(0);
      return warning(what +
                         " asks for more entries than its place holds: the call can crash the "
                         "game; write &" +
                         std::to_string(maxCountInCell) + " or less",
                     param + " holds how many 8-byte entries the native writes after it: " +
                         std::to_string(converted.fill.value) + " need " + std::to_string(bytes) +
                         " bytes, and the place the plugin gives holds " +
                         std::to_string(outCellBytes) + "; the plugin makes the call as written");
    }
  }
  return warning(what + " is read otherwise than it looks");
}

}  // namespace corvantide
