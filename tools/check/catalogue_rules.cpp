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

void checkBadHash(Check& check, const WalkedLine& walked) {
  const auto& parsed = walked.catalogue;
  check.badHashLine.emplace(parsed.name,
                            std::pair{walked.number, columnOf(walked.line, parsed.name)});
  const bool tooLong = parsed.hash.status == HashTextStatus::outOfRange;
  check.diagnostics.add(
      Severity::warning, walked.number, walked.line, parsed.hashText,
      "the hash " + inQuotes(parsed.hashText) + " of " + tools::escaped(parsed.name) +
          (tooLong ? " has more than 16 hexadecimal digits" : " is no hexadecimal number") +
          ": the plugin skips this entry; write 0x and up to 16 digits");
}

// A hash the plugin reads only in part, or reads as 0: it calls what it read.
void checkHashText(Check& check, std::string_view line, const CatalogueEntry& entry,
                   std::string_view text, std::size_t end) {
  // Nearly every entry's hash is read whole: its name is escaped only for a message.
  if (end >= text.size() && entry.hash != 0) return;
  const auto name = tools::escaped(entry.name);
  const auto rule =
      "the plugin reads hexadecimal digits up to the first other character and ignores the rest";
  if (end < text.size() && entry.hash == 0) {
    check.diagnostics.add(
        Severity::warning, entry.line, line, text,
        {"the hash " + inQuotes(text) + " of " + name + " is read as 0, no native: calls to " +
             name + " reach nothing; write 0x and hexadecimal digits",
         std::string(rule) + ", here from " + inQuotes(text.substr(end, 1))});
  } else if (end < text.size()) {
    check.diagnostics.add(
        Severity::warning, entry.line, line, text.substr(end),
        {"the hash " + inQuotes(text) + " of " + name + " is read as " + hex(entry.hash) +
             ": the plugin ignores it from " + inQuotes(text.substr(end, 1)) +
             " on; write only hexadecimal digits",
         std::string(rule) + ", so calls to " + name + " call " + hex(entry.hash)});
  } else if (entry.hash == 0) {
    check.diagnostics.add(Severity::warning, entry.line, line, text,
                          "the hash of " + name + " is 0, no native: calls to " + name +
                              " reach nothing; write its hash as 0x and hexadecimal digits");
  }
}

// The declaration as the plugin would read it as a pointer: the stars on the type word, then a
// space and the name ("Any *b" and "Any*b" give "Any* b").
std::string withStarsOnTheType(std::string_view declaration) {
  const auto star = declaration.find('*');
  std::string fixed(trimBlanks(declaration.substr(0, star)));
  auto rest = declaration.substr(star);
  while (!rest.empty() && (rest.front() == '*' || rest.front() == ' ' || rest.front() == '\t')) {
    if (rest.front() == '*') fixed += '*';
    rest.remove_prefix(1);
  }
  rest = trimBlanks(rest);
  if (!rest.empty()) fixed.append(" ").append(rest);
  return fixed;
}

// A tab between a parameter's type and name makes the whole declaration one type word; a star
// that does not end the type word makes no pointer.
void checkDeclarations(Check& check, std::string_view line, const CatalogueEntry& entry) {
  forEachParamDeclaration(entry.paramText, [&](std::string_view declaration) {
    const auto word = declaration.substr(0, declaration.find(' '));
    if (word.find('\t') != std::string_view::npos) {
      std::string withSpaces(declaration);
      std::replace(withSpaces.begin(), withSpaces.end(), '\t', ' ');
      const bool losesPointer = pointeeOfDeclaration(withSpaces) != Pointee::none &&
                                pointeeOfDeclaration(declaration) == Pointee::none;
      if (losesPointer || paramTypeOf(withSpaces) != paramTypeOf(declaration)) {
        check.diagnostics.add(
            Severity::warning, entry.line, line, declaration,
            {"a tab follows the type in " + inQuotes(declaration) + ": the plugin reads this " +
                 (losesPointer ? "parameter as no pointer" : "parameter as an int") +
                 "; put a space there",
             "the plugin ends the type word at a space only"});
        return;
      }
    }
    // A text parameter ("const char* name") is a pointer the plugin fills with the text itself.
    if (declaration.find('*') != std::string_view::npos &&
        pointeeOfDeclaration(declaration) == Pointee::none &&
        paramTypeOf(declaration) != ParamType::CHAR)
      check.diagnostics.add(
          Severity::warning, entry.line, line, declaration,
          {"the * in " + inQuotes(declaration) +
               " does not end the type: the plugin reads this parameter as no pointer and "
               "takes no & form for it; write " +
               tools::escaped(withStarsOnTheType(declaration)),
           "the plugin takes a parameter for a pointer when its type word, up to the first "
           "space, ends with *"});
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
    std::string message = tools::escaped(entry.name) + " is defined again (first at line " +
                          std::to_string(previous.line) + "): the plugin uses this line's ";
    message += sameHash ? "parameters (" + tools::escaped(trimBlanks(entry.paramText)) + ")"
                        : "hash " + hex(entry.hash);
    diagnostics.add(Severity::warning, entry.line, line, entry.name,
                    {message + "; keep one entry", "the last entry for a name wins"});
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
    diagnostics.add(
        Severity::warning, entry.line, line, parseCatalogueLine(line).hashText,
        {"the hash " + hex(entry.hash) + " is also " + tools::escaped(previous.name) + "'s (line " +
             std::to_string(previous.line) + "): its calls now take (" +
             tools::escaped(trimBlanks(entry.paramText)) + "); give each native its own hash",
         "the plugin keeps one parameter list per hash, the last"});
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
        {"the file has no catalogue: the plugin knows no native and runs no call; copy the "
         "catalogue of the default file",
         "the default file carries 6,673 entries; rename this file and start the game to have "
         "it written"},
        0);
}

std::string declaredParams(NativeHash hash) {
  // The plugin's own record: the parameter text of the entry that gave the hash its signature.
  const auto found = signatures.find(hash);
  return found == signatures.end() ? std::string()
                                   : std::string(trimBlanks(found->second.paramText));
}

}  // namespace corvantide::check
