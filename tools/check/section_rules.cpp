// The section headers, as the call-section reader reads them: a header it reads otherwise than
// it is written, a list's section that comes again, a header meant as a call section that
// selects no list (and the call lines under it, never run); and the lines that stand outside the
// call sections. The lines of a section that feeds a list are call_rules.cpp's.
#include <algorithm>

#include "natives/catalogue.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

void finishDeadSection(Check& check) {
  auto& dead = check.dead;
  if (!dead.active) return;
  check.diagnostics.add(severityOf(deadHeaderLevel(dead.lines)), dead.line, dead.column,
                        deadHeaderMessage(dead.words, dead.lines), dead.line);
  dead = {};
}

void checkHeader(Check& check, const WalkedLine& walked) {
  finishDeadSection(check);
  const auto number = walked.number;
  const auto trimmed = walked.trimmed;
  if (walked.target) {
    const auto name = listName(*walked.target);
    if (trimmed != name)
      check.diagnostics.add(Severity::note, number, walked.line, trimmed,
                            "the plugin reads this header as " + name + "; write it so");
    if (const auto [first, isNew] = check.firstHeader.emplace(listIndex(*walked.target), number);
        !isNew)
      check.diagnostics.add(Severity::note, number, walked.line, trimmed,
                            name + " appears again (first at line " +
                                std::to_string(first->second) +
                                "): the plugin adds its calls after those of the first");
    return;
  }
  if (auto words = deadHeaderWords(trimmed, walked.header); !words.problem.empty())
    check.dead = {true, number, columnOf(walked.line, trimmed), std::move(words), 0};
}

void checkLineOutsideCallSections(Check& check, const WalkedLine& walked) {
  const auto number = walked.number;
  const auto line = walked.line;
  const auto trimmed = walked.trimmed;
  if (looksLikeRemark(trimmed) || isSettingLine(line) || isCatalogueEntry(walked)) return;
  const auto& entry = walked.catalogue;
  if (entry.kind == CatalogueLineKind::noEquals) {
    const auto& call = walked.call;
    if (call.kind == CallLineKind::call)
      check.diagnostics.add(
          Severity::error, number, line, call.name,
          {"this call of " + tools::escaped(call.name) + " stands " + where(walked) +
               ": the plugin skips it; move it under [HASH_LOOP] or [HASH_ONCE_B1] to "
               "[HASH_ONCE_A10]",
           "the plugin runs call lines only under [HASH_LOOP] and [HASH_ONCE_B1] to "
           "[HASH_ONCE_A10]"});
    else if (call.kind == CallLineKind::unknownName)
      check.diagnostics.add(
          Severity::warning, number, line, trimmed,
          {"this line is neither a call nor a catalogue entry here: the plugin skips it",
           "it stands " + where(walked) +
               ", which is no call section, and it has no \"=\" as a catalogue entry has"});
    return;
  }
  // "NAME=0x..." without a parameter list, outside [Settings].
  if (entry.kind == CatalogueLineKind::noParentheses && !walked.inSettings &&
      (entry.hashText.starts_with("0x") || entry.hashText.starts_with("0X")) &&
      readHashText(entry.hashText).status == HashTextStatus::ok)
    check.diagnostics.add(
        Severity::warning, number, line, trimmed,
        {"this catalogue entry has no parameter list: the plugin skips it; write " +
             tools::escaped(trimBlanks(trimmed.substr(0, trimmed.find('=')))) +
             "()=" + tools::escaped(entry.hashText),
         "a catalogue entry is NAME(type name, ...)=0xHASH, with () for a native without "
         "parameters"});
}

}  // namespace

void checkSectionLine(Check& check, const WalkedLine& walked) {
  if (walked.trimmed.empty()) return;
  if (walked.isHeader)
    checkHeader(check, walked);
  else if (walked.target)
    checkCallLine(check, walked);
  else if (!check.dead.active)
    checkLineOutsideCallSections(check, walked);
  else if (isCallUnderDeadHeader(walked.line, walked.trimmed))
    ++check.dead.lines;
}

void finishSections(Check& check) { finishDeadSection(check); }

std::size_t firstUnfinishedLine(const Check& check, std::size_t number) {
  return check.dead.active ? std::min(check.dead.line, number) : number;
}

}  // namespace corvantide::check
