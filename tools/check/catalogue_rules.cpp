// The catalogue: every entry-shaped line, whatever section it stands in. A hash that cannot be
// read or is read only in part, a parameter type the plugin reads otherwise, an entry that
// redefines a name or a hash.
#include <algorithm>

#include "config/text.h"
#include "natives/catalogue.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

constexpr auto hashFix = "; write the hash as 0x followed by up to 16 hexadecimal digits";

void checkBadHash(Check& check, const WalkedLine& walked) {
  const auto& parsed = walked.catalogue;
  check.badHashLine.emplace(parsed.name,
                            std::pair{walked.number, columnOf(walked.line, parsed.name)});
  const char* why = parsed.hash.status == HashTextStatus::outOfRange
                        ? "is longer than 64 bits (16 hexadecimal digits)"
                        : "does not begin with a hexadecimal number";
  check.diagnostics.add(Severity::warning, walked.number, walked.line, parsed.hashText,
                        "the hash " + inQuotes(parsed.hashText) + " of " +
                            tools::escaped(parsed.name) + " " + why +
                            ": the plugin skips this catalogue entry" + hashFix);
}

// A hash the plugin reads only in part, or reads as 0: it calls what it read.
void checkHashText(Check& check, std::string_view line, const CatalogueEntry& entry,
                   std::string_view text, std::size_t end) {
  const auto name = tools::escaped(entry.name);
  const auto rule =
      "the plugin reads hexadecimal digits up to the first other character and ignores the rest";
  if (end < text.size() && entry.hash == 0) {
    check.diagnostics.add(Severity::warning, entry.line, line, text,
                          "the hash " + inQuotes(text) + " of " + name + " is read as 0 (" + rule +
                              ", here from " + inQuotes(text.substr(end, 1)) + "), so calls to " +
                              name + " call 0x0, which is no native" + hashFix);
  } else if (end < text.size()) {
    check.diagnostics.add(Severity::warning, entry.line, line, text.substr(end),
                          "the hash " + inQuotes(text) + " of " + name + " is read only up to " +
                              inQuotes(text.substr(end, 1)) + ", as " + hex(entry.hash) + ": " +
                              rule + ", so calls to " + name + " call " + hex(entry.hash) +
                              hashFix);
  } else if (entry.hash == 0) {
    check.diagnostics.add(Severity::warning, entry.line, line, text,
                          "the hash of " + name + " is 0, which is no native: calls to " + name +
                              " call 0x0" + hashFix);
  }
}

// A tab between a parameter's type and name makes the whole declaration one type word.
void checkDeclarations(Check& check, std::string_view line, const CatalogueEntry& entry) {
  forEachParamDeclaration(entry.paramText, [&](std::string_view declaration) {
    const auto word = declaration.substr(0, declaration.find(' '));
    if (word.find('\t') == std::string_view::npos) return;
    std::string withSpaces(declaration);
    std::replace(withSpaces.begin(), withSpaces.end(), '\t', ' ');
    if (paramTypeOf(withSpaces) == paramTypeOf(declaration)) return;
    check.diagnostics.add(
        Severity::warning, entry.line, line, declaration,
        "a tab separates the type from the name in " + inQuotes(declaration) +
            ": the plugin ends the type word at a space only, so it reads this parameter as an "
            "int; put a space after the type");
  });
}

std::vector<ParamType> kindsOf(std::string_view paramText) {
  std::vector<ParamType> kinds;
  readParamList(paramText, kinds);
  return kinds;
}

void checkRedefinition(Check& check, std::string_view line, const CatalogueEntry& entry) {
  auto& diagnostics = check.diagnostics;
  if (const auto found = check.lastByName.find(entry.name); found != check.lastByName.end()) {
    const auto& previous = found->second;
    const bool sameHash = previous.hash == entry.hash;
    const bool sameKinds = kindsOf(previous.paramText) == kindsOf(entry.paramText);
    if (sameHash && sameKinds) {
      diagnostics.add(Severity::note, entry.line, line, entry.name,
                      tools::escaped(entry.name) +
                          " is listed again with the same hash and parameter kinds (first at "
                          "line " +
                          std::to_string(previous.line) + "); this copy changes nothing");
      return;
    }
    std::string message = tools::escaped(entry.name) + " is defined again (before at line " +
                          std::to_string(previous.line) + "); the last entry wins, so calls to " +
                          tools::escaped(entry.name) + " use this line's ";
    message += sameHash ? "parameters (" + tools::escaped(trimBlanks(entry.paramText)) + ")"
                        : "hash " + hex(entry.hash);
    diagnostics.add(Severity::warning, entry.line, line, entry.name, message);
    diagnostics.noteAt(previous.line, previous.column,
                       "the earlier entry for " + tools::escaped(entry.name) + " is here",
                       entry.line);
    return;
  }
  if (const auto found = check.lastByHash.find(entry.hash); found != check.lastByHash.end()) {
    const auto& previous = found->second;
    if (kindsOf(previous.paramText) == kindsOf(entry.paramText)) return;  // a harmless alias
    // Only a name that still calls this hash is affected.
    if (check.lastByName.at(previous.name).hash != entry.hash) return;
    diagnostics.add(Severity::warning, entry.line, line, parseCatalogueLine(line).hashText,
                    "the hash " + hex(entry.hash) + " is also defined for " +
                        tools::escaped(previous.name) + " at line " +
                        std::to_string(previous.line) +
                        "; the plugin keeps one parameter list per hash, the last, so calls to " +
                        tools::escaped(previous.name) + " now take (" +
                        tools::escaped(trimBlanks(entry.paramText)) + ") from this line");
    diagnostics.noteAt(previous.line, previous.column,
                       "the earlier entry for hash " + hex(entry.hash) + " is here", entry.line);
  }
}

}  // namespace

void checkCatalogueLine(Check& check, const WalkedLine& walked) {
  const auto& parsed = walked.catalogue;
  if (parsed.kind == CatalogueLineKind::badHash) return checkBadHash(check, walked);
  if (parsed.kind != CatalogueLineKind::entry) return;
  const CatalogueEntry entry{walked.number, columnOf(walked.line, parsed.name), parsed.name,
                             parsed.paramText, parsed.hash.value};
  checkHashText(check, walked.line, entry, parsed.hashText, parsed.hash.end);
  checkDeclarations(check, walked.line, entry);
  checkRedefinition(check, walked.line, entry);
  check.lastByName[entry.name] = entry;
  check.lastByHash[entry.hash] = entry;
}

void checkCatalogueSize(Check& check) {
  if (names.empty())
    check.diagnostics.add(
        Severity::warning, 0, 0,
        "the file has no catalogue entries, so the plugin knows no native and runs no call; the "
        "default file carries 6,673 (rename this file and start the game to have it written)",
        0);
}

std::string declaredParams(const Check& check, NativeHash hash) {
  const auto found = check.lastByHash.find(hash);
  return found == check.lastByHash.end() ? std::string()
                                         : std::string(trimBlanks(found->second.paramText));
}

}  // namespace corvantide::check
