// The call lines: a line of a section that feeds a list. What the call-section reader skips (no
// parentheses, an unknown name, a remark), then the call as the preparation judged it
// (exec/prepared.h): the argument count, each argument pushed in order, and the one that stops
// the call. The checker only words what the preparation decided, in the plugin's own words
// (findings/words.h) wherever the load log says the same, and warns where a pushed argument is
// read otherwise than it looks.
#include <algorithm>
#include <tuple>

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
  std::string_view trimmed;
  ListId target;
  std::string name;  // escaped
  std::optional<CallAsArgument> nested;
  void add(Severity severity, std::string_view at, Message message, Site site = Site::here()) {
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
  Pointee pointee = Pointee::none;  // none where the plugin reads no pointer
  bool outForm = false;             // an "&" text
};

void checkUnknownName(Check& check, const WalkedLine& walked) {
  const auto& call = walked.call;
  addWording(check, walked.number, walked.line, unknownNativeMessage(walked.trimmed, call, [&] {
               return check.suggester.suggest(call.name);
             }));
  if (const auto bad = check.badHashLine.find(call.name); bad != check.badHashLine.end())
    check.diagnostics.noteAt(bad->second.first, bad->second.second,
                             {tools::escaped(call.name) + " is declared here, but its hash "
                                                          "cannot be read",
                              {}},
                             walked.number);
}

// A line without its parentheses.
void checkParentheses(Check& check, const WalkedLine& walked) {
  std::optional<std::string_view> declared;
  std::string declaredText;
  if (const auto found = names.find(walked.trimmed); found != names.end()) {
    declaredText = declaredParams(found->second);
    declared = declaredText;
  }
  addWording(check, walked.number, walked.line,
             missingParenthesesMessage(walked.trimmed, declared));
}

// Why an "&" text is read as it is, for a parameter that is not a pointer.
std::string notAPointer(const Argument& arg) {
  return arg.param + " is not a pointer, and only pointer parameters take & forms";
}

// `text` without the quote marks around it.
std::string_view withoutQuotes(std::string_view text) {
  if (text.empty() || (text.front() != '"' && text.front() != '\'')) return text;
  const char mark = text.front();
  text.remove_prefix(1);
  if (!text.empty() && text.back() == mark) text.remove_suffix(1);
  return text;
}

// Whole numbers the plugin reads only in part, and hashes made of what does not look like a name.
void checkLooseNumber(CheckedCall& call, const Argument& arg, std::uint64_t slot) {
  const auto text = arg.text;
  const auto type = arg.type;
  if (type == ParamType::INT || type == ParamType::BOOL || type == ParamType::ENTITY) {
    // Words the conversion reads as such, and numbers it reads whole, are as they look.
    if (type == ParamType::BOOL && boolWordValue(text)) return;
    if (type == ParamType::ENTITY && convertArgument(text, type).source != SlotSource::fixed)
      return;
    if (decimalReadLength(text) == text.size()) return;
    const auto read = type == ParamType::ENTITY ? std::to_string(static_cast<std::uint32_t>(slot))
                                                : std::to_string(static_cast<std::int32_t>(slot));
    const auto literal = readHexLiteral(text);
    const bool hexadecimal = literal.status == ReadStatus::ok;
    const auto meant = !hexadecimal ? read
                       : type == ParamType::ENTITY
                           ? std::to_string(literal.value)
                           : std::to_string(static_cast<std::int32_t>(literal.value));
    call.add(Severity::warning, text,
             {arg.what + (hexadecimal ? " is hexadecimal" : " is not a whole number") +
                  ": the plugin reads " + read + "; write " + meant,
              "whole numbers are read in decimal up to the first other character; the rest is "
              "ignored"});
    return;
  }
  if (type != ParamType::HASH || text.starts_with("0x") || text.starts_with("0X")) return;
  if (text.empty()) {
    call.add(Severity::warning, text,
             arg.what + " is empty: the plugin passes the hash 0; write a name or 0x and digits");
  } else if (decimalReadLength(text) == text.size()) {
    const auto number = readUnsignedDecimal(text);
    call.add(Severity::warning, text,
             {arg.what + " is hashed as a name, to " + hex(slot) +
                  (number.status == ReadStatus::ok
                       ? "; write " + hex(number.value) + " for the number " + std::string(text)
                       : std::string("; write 0x and hexadecimal digits for a number")),
              "hash arguments take a name such as GADGET_PARACHUTE, which the plugin hashes, or "
              "0x and hexadecimal digits"});
  } else if (text.find_first_of("\"'") != std::string_view::npos) {
    call.add(Severity::warning, text,
             arg.what + " keeps its quote marks: the plugin hashes them too; write " +
                 tools::escaped(withoutQuotes(text)));
  }
}

// An argument written as a call whose text the plugin passes on (or ignores) without failing.
void checkCallAsArgument(CheckedCall& call, const Argument& arg) {
  const auto& nested = *call.nested;
  const auto fix = forumLineFix(call.trimmed);
  const auto rewrite = fix ? "; write " + tools::escaped(*fix) : std::string();
  const auto word = nested.word.empty() ? std::string("its value") : std::string(nested.word);
  if (arg.type == ParamType::PED || arg.type == ParamType::PLAYER ||
      arg.type == ParamType::VEHICLE) {
    const auto meaning = arg.type == ParamType::PED      ? "your character"
                         : arg.type == ParamType::PLAYER ? "your player"
                                                         : "your character's vehicle";
    call.add(Severity::warning, nested.piece,
             {nested.shown + " cannot be an argument: the plugin passes " + meaning +
                  " anyway; write " + word,
              arg.param + " always receives " + meaning + rewrite});
    return;
  }
  call.add(Severity::warning, nested.piece,
           {nested.shown + " cannot be an argument: the plugin reads " + inQuotes(arg.text) +
                " in its place; write " + word,
            "the plugin ends the arguments at the first \")\"" + rewrite});
}

// An argument the call pushes as a slot (not an "&" cell), of which `slot` is the value (the
// context values as zero): what it is read as, where that is not what it looks like.
void checkPushed(CheckedCall& call, const Argument& arg, std::uint64_t slot) {
  const auto text = arg.text;
  switch (arg.type) {
    case ParamType::CHAR:
      if (arg.outForm)
        call.add(Severity::warning, text,
                 {arg.what + " is passed as the text " + inQuotes(text) + "; drop the &",
                  notAPointer(arg)});
      else if (text.starts_with('"') || text.starts_with('\''))
        call.add(Severity::warning, text,
                 arg.what + " keeps its quote marks: the plugin passes them with the text; write " +
                     tools::escaped(withoutQuotes(text)));
      return;
    case ParamType::PED:
    case ParamType::PLAYER:
    case ParamType::VEHICLE: {
      const auto [source, keyword, meaning] =
          arg.type == ParamType::PED ? std::tuple{SlotSource::ped, "ped", "your character"}
          : arg.type == ParamType::PLAYER
              ? std::tuple{SlotSource::player, "player", "your player"}
              : std::tuple{SlotSource::vehicle, "vehicle", "your character's vehicle"};
      if (contextSourceOf(text) != source)
        call.add(Severity::warning, text,
                 {arg.what + " is ignored: " + arg.param + " always receives " + meaning +
                      "; write " + keyword,
                  arg.outForm ? notAPointer(arg) : std::string()});
      return;
    }
    default: break;
  }
  if (arg.pointee != Pointee::none) {
    auto words = noAddressMessage(arg.what, arg.param, text, slot, arg.pointee);
    call.add(Severity::warning, text, {std::move(words.text), std::move(words.detail)});
    return;
  }
  if (arg.outForm && arg.type == ParamType::HASH)
    call.add(
        Severity::warning, text,
        {arg.what + " is hashed with its &, to " + hex(slot) + "; drop the &", notAPointer(arg)});
  else
    checkLooseNumber(call, arg, slot);
}

// The arguments of a call line, as the preparation judged them: `prepared`, of `list`.
void checkArguments(Check& check, const WalkedLine& walked, const PreparedList& list,
                    const PreparedCall& prepared) {
  const auto& callLine = walked.call;
  const auto signature = signatures.find(callLine.hash);
  if (signature == signatures.end()) return;  // every entry gives both; kept for safety
  const auto params = paramsOf(signature->second);
  // The parameter text of the entry the plugin keeps for the hash, as it stands in the file.
  const auto declared = trimBlanks(signature->second.paramText);
  if (prepared.skipped)
    return addWording(check, walked.number, walked.line,
                      argumentCountMessage(walked.trimmed, callLine, params, declared));
  std::vector<std::string_view> args;
  forEachArgument(callLine.argumentText, [&](std::string_view arg) { args.push_back(arg); });
  std::vector<std::string_view> declarations;
  forEachParamDeclaration(declared, [&](std::string_view d) { declarations.push_back(d); });
  CheckedCall call{check,
                   walked.number,
                   walked.line,
                   walked.trimmed,
                   *walked.target,
                   tools::escaped(callLine.name),
                   callAsArgument(callLine.argumentText)};
  const auto argumentAt = [&](std::size_t i) {
    Argument arg;
    arg.text = args[i];
    arg.what = "argument " + std::to_string(i + 1) + " " + inQuotes(arg.text) + " of " + call.name;
    arg.declaration = i < declarations.size() ? declarations[i] : std::string_view{};
    arg.param = arg.declaration.empty() ? std::string("its parameter") : inQuotes(arg.declaration);
    arg.type = params.params[i];
    arg.pointee = pointeeOf(params, i);
    arg.outForm = isOutArgumentText(arg.text);
    return arg;
  };
  for (std::size_t i = 0; i < prepared.pushCount; ++i) {
    const auto& pushed = list.arguments[prepared.firstArgument + i];
    const auto arg = argumentAt(i);
    if (call.nested && call.nested->index == i) {
      checkCallAsArgument(call, arg);
    } else if (pushed.cell != PreparedArgument::noCell) {
      // An "&" cell is read as it looks, unless it asks the native to fill more than it holds.
      if (auto warning = outArgumentSizeWarning(callLine.hash, call.name, i, arg.text, arg.pointee,
                                                arg.declaration))
        call.add(Severity::warning, arg.text, std::move(*warning));
    } else {
      checkPushed(call, arg, slotFor(pushed.source, pushed.value, PlayerContext{}));
    }
  }
  if (prepared.stops)
    addWording(check, walked.number, walked.line,
               conversionMessage(walked.trimmed, callLine, params, prepared.pushCount,
                                 argumentAt(prepared.pushCount).declaration, prepared.error,
                                 *walked.target));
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
  if (isSettingLine(line)) return;
  if (auto remark = remarkLineMessage(trimmed, call)) {
    addWording(check, number, line, std::move(*remark));
    return;
  }
  switch (call.kind) {
    case CallLineKind::noParentheses: checkParentheses(check, walked); return;
    case CallLineKind::unknownName: checkUnknownName(check, walked); return;
    case CallLineKind::call: break;
  }
  const bool entry = isCatalogueEntry(walked);
  if (entry)
    check.diagnostics.add(
        Severity::note, number, line, trimmed,
        {"the plugin also runs this catalogue entry as a call of " + tools::escaped(call.name) +
             ", as it stands in " + listName(*walked.target) + "; move it under another header",
         "it reads the arguments (" + tools::escaped(call.argumentText) +
             "); the catalogue is read in every section"});
  checkArguments(check, walked, list, *prepared);
  const auto open = trimmed.find('(');
  const auto close = trimmed.find(')');
  if (close < open)
    check.diagnostics.add(Severity::note, number, line, trimmed.substr(close),
                          "the first \")\" stands before the \"(\": the plugin reads the "
                          "arguments to the end of the line; remove that \")\"");
  else if (auto rest = trailingTextMessage(trimmed, call); rest && !entry)
    addWording(check, number, line, std::move(*rest));
}

void finishCalls(Check& check) {
  if (check.suggester.exhausted())
    check.diagnostics.add(
        Severity::note, 0, 0,
        {"the closest catalogue names are suggested for the first " +
             std::to_string(NameSuggester::maxSearches) + " different unknown names only",
         "later ones are reported without suggestions"},
        0);
}

}  // namespace corvantide::check
