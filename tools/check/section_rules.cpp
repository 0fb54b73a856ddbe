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
    if (auto message = listHeaderReadAsMessage(trimmed, *walked.target))
      addWording(check, number, walked.line, std::move(*message));
    if (const auto [first, isNew] = check.firstHeader.emplace(listIndex(*walked.target), number);
        !isNew)
      addWording(check, number, walked.line,
                 listHeaderAgainMessage(trimmed, *walked.target, first->second));
    return;
  }
  if (auto words = deadHeaderWords(trimmed, walked.header); !words.problem.empty())
    check.dead = {true, number, columnOf(walked.line, trimmed), std::move(words), 0};
}

void checkLineOutsideCallSections(Check& check, const WalkedLine& walked) {
  if (auto message =
          lineOutsideCallSectionsMessage(walked.line, walked.trimmed, walked.sectionHeader,
                                         walked.inSettings, walked.call, walked.catalogue))
    addWording(check, walked.number, walked.line, std::move(*message));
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
