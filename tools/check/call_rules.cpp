// The call lines: a line of a section that feeds a list. What the call-section reader skips (no
// parentheses, an unknown name, a remark), then the call as the preparation judged it
// (exec/prepared.h): the argument count, each argument pushed in order, and the one that stops
// the call. The checker only words what the preparation decided, in the plugin's own words
// (findings/words.h) wherever the load log says the same, and warns where a pushed argument is
// read otherwise than it looks.
#include <algorithm>

#include "config/text.h"
#include "exec/conversion.h"
#include "exec/prepared.h"
#include "findings/argument_findings.h"
#include "runtime/load_record.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

void checkUnknownName(Check& check, const WalkedLine& walked) {
  const auto& call = walked.call;
  // The load's own words, with the nearest names it looked up; a line past the first few of its
  // list is only counted, by the load and here alike.
  // One kind of diagnostic either way, counted as one past the first few of a list.
  const auto site = Site::here();
  if (const auto* item = recordItemAt(walked.number, SetAside::unknownName)) {
    Message message{item->text, item->detail};
    if (item->fix)
      message.fix = FixEdit{walked.number, item->column + (item->fixAt - item->at), item->fixLength,
                            item->fix->text, item->fix->label};
    check.diagnostics.add(severityOf(item->level), walked.number, item->column, std::move(message),
                          walked.number, site);
  } else
    addWording(check, walked.number, walked.line, unknownNativeMessage(walked.trimmed, call), site);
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
  const auto declarationAt = [&](std::size_t i) {
    return i < declarations.size() ? declarations[i] : std::string_view{};
  };
  // What each pushed argument is read as, where that is not what it looks like: the plugin's own
  // judgement and words, as the load log gives them.
  const auto nested = callAsArgument(callLine.argumentText);
  forEachPushedArgument(
      args, callLine, params, list, prepared, nested ? std::optional(nested->index) : std::nullopt,
      [&](const PushedArgument& argument) {
        if (const auto finding = judgeArgument(argument); finding != ArgumentFinding::none)
          addWording(check, walked.number, walked.line,
                     argumentFindingWords(finding, argument, walked.trimmed, callLine,
                                          declarationAt(argument.index)));
      });
  if (prepared.stops)
    addWording(
        check, walked.number, walked.line,
        conversionMessage(walked.trimmed, callLine, params, prepared.pushCount,
                          declarationAt(prepared.pushCount), prepared.error, *walked.target));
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
  // A setting is the settings' rules', and a remark is what it looks like.
  if (isSettingLine(line) || looksLikeRemark(trimmed)) return;
  switch (call.kind) {
    case CallLineKind::noParentheses: checkParentheses(check, walked); return;
    case CallLineKind::unknownName: checkUnknownName(check, walked); return;
    case CallLineKind::call: break;
  }
  // A catalogue entry's note comes before what its arguments give; other text after the call
  // after them.
  const bool entry = isCatalogueEntry(walked);
  const auto more = [&] {
    if (auto message = callLineExtraMessage(line, trimmed, call, *walked.target))
      addWording(check, number, line, std::move(*message));
  };
  if (entry) more();
  checkArguments(check, walked, list, *prepared);
  auto& stoppedAt = check.stoppedAt[listIndex(*walked.target)];
  if (stoppedAt != 0 && !prepared->skipped && !prepared->stops)
    addWording(check, number, line, afterStopMessage(trimmed, stoppedAt, *walked.target));
  if (stoppedAt == 0 && prepared->stops) stoppedAt = number;
  if (!entry) more();
}

void finishCalls(Check& check) {
  if (loadRecord.suggestionsLeftOut)
    check.diagnostics.add(
        Severity::note, 0, 0,
        {"the closest catalogue names are suggested for the first " +
             std::to_string(NameSuggester::loadSearches) + " different unknown names only",
         "later ones are reported without suggestions, here as in Corvantide.log"},
        0);
}

}  // namespace corvantide::check
