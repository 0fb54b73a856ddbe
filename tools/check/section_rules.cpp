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
  if (dead.lines > 0)
    check.diagnostics.add(Severity::error, dead.line, dead.column,
                          dead.reason + "; the " + plural(dead.lines, "call line", "call lines") +
                              " under it " + (dead.lines == 1 ? "is" : "are") + " never run",
                          dead.line);
  else
    check.diagnostics.add(Severity::warning, dead.line, dead.column, dead.reason, dead.line);
  dead = {};
}

// Why a header that selects no list was most likely meant as a call section, or nothing.
std::string whyNoList(const WalkedLine& walked) {
  const auto trimmed = walked.trimmed;
  const auto& header = walked.header;
  switch (header.kind) {
    case SectionKind::onceNoButton:
    case SectionKind::onceBadLevel:
    case SectionKind::once: return deadHeaderReason(trimmed, header);
    case SectionKind::loop:
    case SectionKind::none:
    default: {
      std::string squeezed;
      for (const char c : trimmed)
        if (c != ' ' && c != '\t') squeezed += asciiLower(c);
      if (squeezed.starts_with("[hash_loop"))
        return inQuotes(trimmed) +
               " does not select the loop list: the header must be exactly [HASH_LOOP], in upper "
               "case, with nothing else on the line";
      if (squeezed.starts_with("[hash_once"))
        return inQuotes(trimmed) +
               " does not select a once list: once headers begin with \"[HASH_ONCE_\" exactly "
               "(upper case, no blanks), as in [HASH_ONCE_B1]";
      return {};
    }
  }
}

void checkHeader(Check& check, const WalkedLine& walked) {
  finishDeadSection(check);
  const auto number = walked.number;
  const auto trimmed = walked.trimmed;
  if (walked.target) {
    const auto name = listName(*walked.target);
    if (trimmed != name)
      check.diagnostics.add(Severity::note, number, walked.line, trimmed,
                            "the plugin reads this header as " + name);
    if (const auto [first, isNew] = check.firstHeader.emplace(listIndex(*walked.target), number);
        !isNew)
      check.diagnostics.add(Severity::note, number, walked.line, trimmed,
                            name + " appears again (first at line " +
                                std::to_string(first->second) +
                                "): its calls are added after those of the earlier section");
    return;
  }
  if (auto reason = whyNoList(walked); !reason.empty())
    check.dead = {true, number, columnOf(walked.line, trimmed), std::move(reason), 0};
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
          "this call of " + tools::escaped(call.name) + " stands " + where(walked) +
              ", which is not a call section: the plugin runs call lines only under "
              "[HASH_LOOP] and [HASH_ONCE_B1] to [HASH_ONCE_A10], and skips this one");
    else if (call.kind == CallLineKind::unknownName)
      check.diagnostics.add(Severity::warning, number, line, trimmed,
                            "the plugin skips this line: it has no \"=\", so it is no catalogue "
                            "entry, and it stands " +
                                where(walked) + ", which is not a call section");
    return;
  }
  // "NAME=0x..." without a parameter list, outside [Settings].
  if (entry.kind == CatalogueLineKind::noParentheses && !walked.inSettings &&
      (entry.hashText.starts_with("0x") || entry.hashText.starts_with("0X")) &&
      readHashText(entry.hashText).status == HashTextStatus::ok)
    check.diagnostics.add(
        Severity::warning, number, line, trimmed,
        "this looks like a catalogue entry but has no parameter list in parentheses: the plugin "
        "skips it; write it as NAME(type name, ...)=0xHASH, or NAME()=0xHASH");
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
  else if (!looksLikeRemark(walked.trimmed) && !isCatalogueEntry(walked) &&
           !isSettingLine(walked.line))
    ++check.dead.lines;
}

void finishSections(Check& check) { finishDeadSection(check); }

std::size_t firstUnfinishedLine(const Check& check, std::size_t number) {
  return check.dead.active ? std::min(check.dead.line, number) : number;
}

}  // namespace corvantide::check
