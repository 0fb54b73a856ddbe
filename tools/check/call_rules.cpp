// The call lines: a line of a section that feeds a list. What the call-section reader skips (no
// parentheses, an unknown name), then the call as the preparation judged it (exec/prepared.h):
// the argument count, each argument pushed in order, and the one that stops the call. The
// checker only words what the preparation decided, and warns where a pushed argument is read
// otherwise than it looks.
#include <algorithm>

#include "config/text.h"
#include "exec/conversion.h"
#include "exec/out_arguments.h"
#include "exec/prepared.h"
#include "tools/check/messages.h"
#include "tools/check/out_argument_size.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

// One call line, with what the checker says about its arguments.
struct CheckedCall {
  Check& check;
  std::size_t number;
  std::string_view line;
  ListId target;
  std::string name;          // escaped
  std::string_view rawName;  // as written
  void add(Severity severity, std::string_view at, std::string message, Site site = Site::here()) {
    check.diagnostics.add(severity, number, line, at, std::move(message), site);
  }
};

// One argument: "argument 2 "x" of NAME", and its declaration ("int hour").
struct Argument {
  std::string_view text;
  std::string what;
  std::string param;  // the declaration in quotes, or "its parameter"
  std::string_view declaration;
  ParamType type = ParamType::INT;
  Pointee pointee = Pointee::none;
  bool pointer = false;  // the declaration has a star
  bool outForm = false;  // an "&" text
};

void checkUnknownName(Check& check, std::size_t number, std::string_view line,
                      std::string_view trimmed, const CallLine& call) {
  if (call.name.empty()) {
    check.diagnostics.add(Severity::error, number, line, trimmed, unknownNativeMessage(call.name));
    return;
  }
  std::string message = unknownNativeMessage(call.name);
  const auto literal = readHashText(call.name);
  if (call.name.starts_with("0x") || call.name.starts_with("0X")) {
    message += "; call lines name natives by name, not by hash";
    if (literal.status == HashTextStatus::ok) {
      for (const auto& [known, hash] : names)
        if (hash == literal.value) {
          message += ": write " + tools::escaped(known);
          break;
        }
    }
  } else if (names.empty()) {
    message += " (the file has no catalogue entries)";
  } else {
    auto options = check.suggester.suggest(call.name);
    if (!options.empty() && equalsLowerCased(options.front(), lowerCased(call.name)))
      message += "; names are case-sensitive";
    message += didYouMean(options);
  }
  check.diagnostics.add(Severity::error, number, line, call.name, message);
  if (const auto bad = check.badHashLine.find(call.name); bad != check.badHashLine.end())
    check.diagnostics.noteAt(
        bad->second.first, bad->second.second,
        tools::escaped(call.name) + " is declared here, but its hash cannot be read", number);
}

// A line without its parentheses.
void checkParentheses(Check& check, std::size_t number, std::string_view line,
                      std::string_view trimmed) {
  const auto open = trimmed.find('(');
  const auto close = trimmed.find(')');
  if (open == std::string_view::npos && close == std::string_view::npos &&
      names.find(trimmed) != names.end()) {
    check.diagnostics.add(Severity::error, number, line, trimmed,
                          "missing \"(\" and \")\": the plugin skips this line; write " +
                              tools::escaped(trimmed) + "(" +
                              tools::escaped(declaredParams(check, names.find(trimmed)->second)) +
                              ") with its arguments");
  } else if (open == std::string_view::npos) {
    addWording(check, number, line, missingParenthesesMessage(trimmed));
  } else {
    addWording(check, number, line, missingParenthesesMessage(trimmed));
  }
}

bool isContextWord(std::string_view arg) {
  return equalsLowerCased(arg, "ped") || equalsLowerCased(arg, "player") ||
         equalsLowerCased(arg, "vehicle");
}

// The "&" form that fits a pointer parameter given `arg` in its place: for a handle, "&" and the
// argument when that is a number or a context word (the native most likely wanted that handle
// behind the address); for the others "&" alone, since what they point to is mostly written by
// the native. Empty for a parameter the plugin does not read as a pointer.
std::string outFormHint(std::string_view arg, Pointee pointee) {
  if (pointee == Pointee::none) return {};
  if (pointee == Pointee::handle && !arg.empty() && !isOutArgumentText(arg)) {
    const auto withValue = "&" + std::string(arg);
    if (const auto converted = convertOutArgument(withValue, pointee); !converted.error) {
      const auto lower = lowerCased(arg);
      const auto holding = lower == "ped"      ? std::string("your character")
                           : lower == "player" ? std::string("your player")
                           : lower == "vehicle"
                               ? std::string("your character's vehicle")
                               : std::to_string(cellValue(converted.fill, PlayerContext{}));
      return "; write " + withValue + " to give it the address of a place holding " + holding;
    }
  }
  return "; write & to give it the address of a zeroed place";
}

// How the plugin reads an "&" text for a parameter that is not a pointer, said where the reading
// of the parameter's kind is reported.
std::string notAPointer(const Argument& arg) {
  return arg.outForm
             ? "; " + arg.param + " is not a pointer, and only pointer parameters take & forms"
             : std::string();
}

// The argument that stops the call: the preparation's error, worded.
void reportStop(CheckedCall& call, const Argument& arg, std::size_t position,
                const ConversionError& error) {
  const auto& text = arg.text;
  auto message =
      conversionMessage(position, text, call.rawName, arg.declaration, error, call.target);
  if (error.place == ErrorPlace::outTooMany) {
    call.add(Severity::error, text, std::move(message));
    return;
  }
  if (error.place != ErrorPlace::argument) {  // an "&" form for a pointer parameter
    call.add(Severity::error, text,
             message + (error.place == ErrorPlace::outTakesNoValue ? outFormHint(text, arg.pointee)
                                                                   : std::string()));
    return;
  }
  if (isContextWord(text) && arg.pointee != Pointee::handle)
    message +=
        "; ped, player and vehicle are keywords only for Entity, Ped, Player and Vehicle "
        "parameters";
  if (lowerCased(arg.declaration).starts_with("char*"))
    message += "; a parameter declared char* is read as a number (only const char* takes text)";
  else if (arg.pointer)
    message += "; it is a pointer parameter";
  message += outFormHint(text, arg.pointee) + notAPointer(arg);
  call.add(Severity::error, text, message);
}

// Numbers the plugin reads only in part.
void checkLooseNumber(CheckedCall& call, const Argument& arg, std::uint64_t slot) {
  const auto text = arg.text;
  const auto type = arg.type;
  if (type == ParamType::INT || type == ParamType::BOOL || type == ParamType::ENTITY) {
    if (text.find_first_not_of("+-0123456789") == std::string_view::npos) return;
    if (type != ParamType::INT &&
        (equalsLowerCased(text, "true") || equalsLowerCased(text, "false") || isContextWord(text)))
      return;
    const auto value = type == ParamType::ENTITY ? std::to_string(static_cast<std::uint32_t>(slot))
                                                 : std::to_string(static_cast<std::int32_t>(slot));
    std::string message = arg.what + " is read as " + value +
                          ": whole numbers are read in decimal up to the first other character, "
                          "and the rest is ignored";
    if (const auto literal = readHexLiteral(text);
        literal.status == ReadStatus::ok &&
        (type == ParamType::ENTITY || literal.value <= 0x7FFFFFFFu))
      message += "; write " + std::to_string(literal.value) + " for " + tools::escaped(text);
    call.add(Severity::warning, text, message);
    return;
  }
  if (type != ParamType::HASH || text.starts_with("0x") || text.starts_with("0X")) return;
  if (text.empty()) {
    call.add(Severity::warning, text, arg.what + ": an empty hash argument gives the hash 0");
  } else if (text.find_first_not_of("+-0123456789") == std::string_view::npos) {
    call.add(Severity::warning, text,
             arg.what + " is hashed as a name, giving " + hex(slot) +
                 ": hash arguments take 0x followed by hexadecimal digits, or a name such as "
                 "GADGET_PARACHUTE");
  } else if (text.find_first_of("\"'") != std::string_view::npos) {
    call.add(Severity::warning, text,
             arg.what +
                 ": the quote marks are hashed with the name, giving another hash; write the "
                 "name without them");
  }
}

// An argument the call pushes as a slot (not an "&" cell), of which `slot` is the value (the
// context values as zero): what it is read as, where that is not what it looks like.
void checkPushed(CheckedCall& call, const Argument& arg, std::uint64_t slot) {
  const auto text = arg.text;
  switch (arg.type) {
    case ParamType::CHAR:
      if (arg.outForm)
        call.add(Severity::warning, text,
                 arg.what + " is passed as the text " + inQuotes(text) + notAPointer(arg));
      else if (text.starts_with('"') || text.starts_with('\''))
        call.add(Severity::warning, text,
                 arg.what +
                     ": the quote marks are passed as part of the text; write the text without "
                     "them");
      return;
    case ParamType::PED:
    case ParamType::PLAYER:
    case ParamType::VEHICLE: {
      const auto [keyword, meaning] =
          arg.type == ParamType::PED      ? std::pair{"ped", "your character"}
          : arg.type == ParamType::PLAYER ? std::pair{"player", "your player"}
                                          : std::pair{"vehicle", "your character's vehicle"};
      if (!equalsLowerCased(text, keyword))
        call.add(Severity::warning, text,
                 arg.what + " is ignored: " + arg.param + " always receives " + meaning +
                     "; write " + keyword + notAPointer(arg));
      return;
    }
    default: break;
  }
  if (arg.pointer) {
    call.add(Severity::warning, text,
             arg.what + ": " + arg.param +
                 " is a pointer, so the native expects the address of a variable, but the plugin "
                 "passes the plain number " +
                 std::to_string(slot) +
                 "; the native reads or writes memory there, which usually crashes the game" +
                 outFormHint(text, arg.pointee));
    return;
  }
  if (arg.outForm && arg.type == ParamType::HASH)
    call.add(Severity::warning, text,
             arg.what + " is hashed as a name, giving " + hex(slot) + notAPointer(arg));
  else
    checkLooseNumber(call, arg, slot);
}

// A call the preparation skipped for its argument count.
void reportArgumentCount(CheckedCall& call, const CallLine& callLine,
                         const NativeSignature& signature,
                         const std::vector<std::string_view>& args) {
  const auto& params = signature.params;
  const auto message = argumentCountMessage(
      callLine.name, declaredParams(call.check, callLine.hash), params.size(), args.size(),
      std::any_of(args.begin(), args.end(), [](auto arg) { return arg.empty(); }));
  call.add(Severity::error, callLine.name, message);
}

// The arguments of a call line, as the preparation judged them: `prepared`, of `list`.
void checkArguments(Check& check, const WalkedLine& walked, const PreparedList& list,
                    const PreparedCall& prepared) {
  const auto& callLine = walked.call;
  const auto target = *walked.target;
  const auto signature = signatures.find(callLine.hash);
  if (signature == signatures.end()) return;  // every entry gives both; kept for safety
  std::vector<std::string_view> args;
  forEachArgument(callLine.argumentText, [&](std::string_view arg) { args.push_back(arg); });
  CheckedCall call{check,        walked.number, walked.line, target, tools::escaped(callLine.name),
                   callLine.name};
  if (prepared.skipped) return reportArgumentCount(call, callLine, signature->second, args);
  std::vector<std::string_view> declarations;
  if (const auto found = check.lastByHash.find(callLine.hash); found != check.lastByHash.end())
    forEachParamDeclaration(found->second.paramText,
                            [&](std::string_view d) { declarations.push_back(d); });
  const auto argumentAt = [&](std::size_t i) {
    Argument arg;
    arg.text = args[i];
    arg.what = "argument " + std::to_string(i + 1) + " " + inQuotes(arg.text) + " of " + call.name;
    arg.declaration = i < declarations.size() ? declarations[i] : std::string_view{};
    arg.param = arg.declaration.empty() ? std::string("its parameter") : inQuotes(arg.declaration);
    arg.type = signature->second.params[i];
    arg.pointee = pointeeOf(signature->second, i);
    arg.pointer = arg.declaration.find('*') != std::string_view::npos;
    arg.outForm = isOutArgumentText(arg.text);
    return arg;
  };
  for (std::size_t i = 0; i < prepared.pushCount; ++i) {
    const auto& pushed = list.arguments[prepared.firstArgument + i];
    if (pushed.cell != PreparedArgument::noCell) {  // an "&" cell, read as it looks...
      const auto arg = argumentAt(i);
      // ...unless it asks the native to fill more places than the cell holds.
      if (auto warning = outArgumentSizeWarning(callLine.hash, call.name, i, arg.text, arg.pointee,
                                                arg.declaration))
        call.add(Severity::warning, arg.text, std::move(*warning));
      continue;
    }
    checkPushed(call, argumentAt(i), slotFor(pushed.source, pushed.value, PlayerContext{}));
  }
  if (prepared.stops)
    reportStop(call, argumentAt(prepared.pushCount), prepared.pushCount + 1, prepared.error);
}

}  // namespace

void checkCallLine(Check& check, const WalkedLine& walked) {
  const auto number = walked.number;
  const auto line = walked.line;
  const auto trimmed = walked.trimmed;
  const auto& call = walked.call;
  // The reader made a call of the line when its name is known, whatever this check says of the
  // line: its prepared call is the next of its list's.
  const auto& list = preparedList(*walked.target);
  const auto* prepared =
      walked.isCall() ? &list.calls[check.callsMet[listIndex(*walked.target)]++] : nullptr;
  if (looksLikeRemark(trimmed) || isSettingLine(line)) return;
  switch (call.kind) {
    case CallLineKind::noParentheses: checkParentheses(check, number, line, trimmed); return;
    case CallLineKind::unknownName: checkUnknownName(check, number, line, trimmed, call); return;
    case CallLineKind::call: break;
  }
  const bool entry = isCatalogueEntry(walked);
  if (entry)
    check.diagnostics.add(Severity::note, number, line, trimmed,
                          "this catalogue entry stands in " + listName(*walked.target) +
                              ", so the plugin also reads it as a call of " +
                              tools::escaped(call.name) + " with the arguments (" +
                              tools::escaped(call.argumentText) +
                              "); catalogue entries belong in a section that is not a call "
                              "section");
  checkArguments(check, walked, list, *prepared);
  const auto open = trimmed.find('(');
  const auto close = trimmed.find(')');
  const auto rest = close < open ? std::string_view{} : trimBlanks(trimmed.substr(close + 1));
  if (close < open)
    check.diagnostics.add(Severity::note, number, line, trimmed.substr(close),
                          "the first \")\" stands before the \"(\": the plugin then takes the "
                          "arguments up to the end of the line");
  else if (!rest.empty() && !looksLikeRemark(rest) && !entry)
    check.diagnostics.add(Severity::note, number, line, rest,
                          "the plugin ignores the text after the first \")\"; parentheses are "
                          "not matched, so an argument cannot contain \")\"");
}

void finishCalls(Check& check) {
  if (check.suggester.exhausted())
    check.diagnostics.add(Severity::note, 0, 0,
                          "the closest catalogue names are suggested for the first " +
                              std::to_string(NameSuggester::maxSearches) +
                              " different unknown names only; later ones are reported without "
                              "suggestions",
                          0);
}

}  // namespace corvantide::check
