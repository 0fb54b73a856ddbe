#include "natives/catalogue.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "config/config_file.h"
#include "config/settings.h"
#include "natives/call_sections.h"
#include "natives/text.h"

namespace corvantide {

NativeNameTable names;
NativeSignatureTable signatures;

namespace {

// The texts the entries point into, in the order they were read; the first `textsInUse` hold
// entries. Each is a block of its own, so a text stays where it is while others are added.
std::vector<std::unique_ptr<ConfigText>> catalogueTexts;
std::size_t textsInUse = 0;

// A text for the next read: a kept one whose entries are gone, or a new one.
ConfigText& nextCatalogueText() {
  if (textsInUse == catalogueTexts.size()) catalogueTexts.push_back(std::make_unique<ConfigText>());
  return *catalogueTexts[textsInUse++];
}

}  // namespace

CatalogueReadNotes catalogueReadNotes;

void clearCatalogue() {
  catalogueReadNotes = {};
  names.clear();
  signatures.clear();
  // The first text is what the next load reads the file into; others came from texts handed in.
  if (catalogueTexts.size() > 1) catalogueTexts.resize(1);
  if (!catalogueTexts.empty()) trimConfigText(*catalogueTexts.front());
  textsInUse = 0;
}

void releaseCatalogue() noexcept {
  names.release();
  signatures.release();
  std::vector<std::unique_ptr<ConfigText>>().swap(catalogueTexts);
  textsInUse = 0;
}

namespace {

std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  return x;
}

}  // namespace

std::uint64_t NativeNameHasher::operator()(std::string_view name) const {
  // At most four eight-byte reads at fixed places, no loop: the first sixteen bytes and the last
  // sixteen (overlapping on short names), which cover a name of up to 32 bytes whole. Longer
  // names that differ only in the middle share a hash and are told apart by the key compare.
  // Names are short and no attacker chooses them, so a fast mix will do.
  const char* bytes = name.data();
  const auto size = name.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ULL * (size + 1);
  if (size >= 16) {
    h ^= loadWord(bytes) * 0xFF51AFD7ED558CCDULL;
    h ^= loadWord(bytes + 8) * 0xC4CEB9FE1A85EC53ULL;
    h ^= loadWord(bytes + size - 16) * 0xD6E8FEB86659FD93ULL;
    h ^= loadWord(bytes + size - 8) * 0x9FB21C651E98DF25ULL;
  } else if (size >= 8) {
    h ^= loadWord(bytes) * 0xFF51AFD7ED558CCDULL;
    h ^= loadWord(bytes + size - 8) * 0xC4CEB9FE1A85EC53ULL;
  } else {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i)
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    h ^= word * 0xFF51AFD7ED558CCDULL;
  }
  return mix64(h);
}

ParamType classifyParamType(std::string_view lowerWord) {
  static constexpr std::pair<std::string_view, ParamType> keywords[] = {
      {"int", ParamType::INT},     {"entity", ParamType::ENTITY}, {"bool", ParamType::BOOL},
      {"float", ParamType::FLOAT}, {"const", ParamType::CHAR},    {"hash", ParamType::HASH},
      {"ped", ParamType::PED},     {"player", ParamType::PLAYER}, {"vehicle", ParamType::VEHICLE},
  };
  for (const auto& [word, type] : keywords)
    if (lowerWord == word) return type;
  return ParamType::INT;  // every other word
}

ParamType paramTypeOf(std::string_view declaration) {
  const auto word = declaration.substr(0, declaration.find(' '));
  char lower[8];  // longest keyword is 7 letters; longer words are no keyword
  if (word.size() > sizeof lower) return ParamType::INT;
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = asciiLower(word[i]);
  return classifyParamType(std::string_view(lower, word.size()));
}

void readParamList(std::string_view paramText, std::vector<ParamType>& params) {
  forEachParamDeclaration(
      paramText, [&](std::string_view declaration) { params.push_back(paramTypeOf(declaration)); });
}

void readParamList(std::string_view paramText, std::vector<ParamType>& params,
                   std::vector<Pointee>& pointees) {
  // Parameter lists are read for the few natives a file calls, not for every entry at every load,
  // so the plain reading of each declaration is all they need.
  pointees.clear();
  forEachParamDeclaration(paramText, [&](std::string_view declaration) {
    params.push_back(paramTypeOf(declaration));
    if (const auto pointee = pointeeOfDeclaration(declaration); pointee != Pointee::none) {
      pointees.resize(params.size() - 1, Pointee::none);  // none for the parameters before it
      pointees.push_back(pointee);
    }
  });
  if (!pointees.empty()) pointees.resize(params.size(), Pointee::none);
}

ParamList paramsOf(const NativeSignature& signature) {
  ParamList list;
  readParamsOf(signature, list);
  return list;
}

void readParamsOf(const NativeSignature& signature, ParamList& list) {
  list.params.clear();
  readParamList(signature.paramText, list.params, list.pointees);
}

Pointee classifyPointee(std::string_view lowerWord) {
  // Nine natives in ten have no pointer, and a pointer parameter is rare within a line, so a
  // plain chain of compares is enough here.
  static constexpr std::pair<std::string_view, Pointee> words[] = {
      {"any", Pointee::handle},      {"int", Pointee::handle},     {"float", Pointee::floatValue},
      {"vector3", Pointee::vector3}, {"bool", Pointee::boolValue}, {"hash", Pointee::hashValue},
      {"char", Pointee::text},       {"entity", Pointee::handle},  {"vehicle", Pointee::handle},
      {"ped", Pointee::handle},      {"object", Pointee::handle},  {"scrhandle", Pointee::handle},
      {"blip", Pointee::handle},
  };
  for (const auto& [word, pointee] : words)
    if (lowerWord == word) return pointee;
  return Pointee::other;
}

Pointee pointeeOfDeclaration(std::string_view declaration) {
  const auto word = declaration.substr(0, declaration.find(' '));
  if (word.empty() || word.back() != '*') return Pointee::none;
  char lower[16];  // the longest known word is 9 letters; longer words are no keyword
  const auto bare = word.substr(0, word.size() - 1);
  if (bare.size() > sizeof lower) return Pointee::other;
  for (std::size_t i = 0; i < bare.size(); ++i) lower[i] = asciiLower(bare[i]);
  return classifyPointee(std::string_view(lower, bare.size()));
}

HashText readHashText(std::string_view text) {
  // A catalogue hash is "0x" and sixteen digits with nothing after them: two words of eight
  // digits each. Anything else is read digit by digit below (tests/fast_readers_test.cpp holds
  // the two readings to each other).
  if constexpr (wordReadsAreUsable) {
    std::uint32_t high = 0, low = 0;
    if (text.size() >= 18 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        (text.size() == 18 || hexDigitValue(text[18]) < 0) &&
        hexWordValue(loadWord(text.data() + 2), high) &&
        hexWordValue(loadWord(text.data() + 10), low))
      return {(static_cast<std::uint64_t>(high) << 32) | low, HashTextStatus::ok, 18};
  }
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" is a prefix only when a hex digit follows; otherwise the "0" is the number.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexDigitValue(text[i + 2]) >= 0)
    i += 2;
  HashText result;
  const auto digitsStart = i;
  std::uint64_t overflow = 0;
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    overflow |= result.value >> 60;  // a digit more would push bits out
    result.value = (result.value << 4) | static_cast<unsigned>(digit);
  }
  if (i == digitsStart) return {0, HashTextStatus::noDigits, i};
  if (overflow) return {0, HashTextStatus::outOfRange, i};
  if (negative) result.value = 0 - result.value;
  result.status = HashTextStatus::ok;
  result.end = i;
  return result;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view between(const char* from, const char* to) {
  return {from, static_cast<std::size_t>(to - from)};
}

}  // namespace

CatalogueLine parseMarkedCatalogueLine(std::string_view text, std::size_t start, std::size_t end,
                                       const LineMarks& marks) {
  // Trimming takes off blanks only, so the line's first "=", "(" and ")" are those of the trimmed
  // line, and a "(" or ")" before the "=" is the first of the declaration. The marks lie inside
  // the line, so the trims below never pass them.
  const char* first = text.data() + start;
  const char* last = text.data() + end;
  if (end < text.size() && last != first && last[-1] == '\r') --last;  // CR LF
  while (first != last && isBlank(*first)) ++first;
  while (last != first && isBlank(last[-1])) --last;
  CatalogueLine result;
  if (first == last) return result;
  if (*first == '[') {
    result.kind = CatalogueLineKind::header;
    return result;
  }
  if (marks.equals == LineMarks::none) {
    result.kind = CatalogueLineKind::noEquals;
    return result;
  }
  const char* const equals = text.data() + marks.equals;
  const char* declarationEnd = equals;
  while (declarationEnd != first && isBlank(declarationEnd[-1])) --declarationEnd;
  const char* hashStart = equals + 1;
  while (hashStart != last && isBlank(*hashStart)) ++hashStart;
  result.hashText = between(hashStart, last);
  if (declarationEnd == first) {
    result.kind = CatalogueLineKind::emptyDeclaration;
    return result;
  }
  if (marks.open > marks.equals || marks.close > marks.equals) {  // none is larger than any
    result.kind = CatalogueLineKind::noParentheses;
    return result;
  }
  const char* const open = text.data() + marks.open;
  const char* nameEnd = open;
  while (nameEnd != first && isBlank(nameEnd[-1])) --nameEnd;
  result.name = between(first, nameEnd);
  // A ")" before the "(" does not end the parameter text; it then runs to the end.
  result.paramText =
      between(open + 1, marks.close > marks.open ? text.data() + marks.close : declarationEnd);
  result.hash = readHashText(result.hashText);
  result.kind = result.hash.status == HashTextStatus::ok ? CatalogueLineKind::entry
                                                         : CatalogueLineKind::badHash;
  return result;
}

CatalogueLine parseCatalogueLine(std::string_view line) {
  // The same rule, its marks found by a search of this one line.
  LineMarks marks;
  if (const auto at = line.find('='); at != std::string_view::npos) marks.equals = at;
  if (const auto at = line.find('('); at != std::string_view::npos) marks.open = at;
  if (const auto at = line.find(')'); at != std::string_view::npos) marks.close = at;
  return parseMarkedCatalogueLine(line, 0, line.size(), marks);
}

namespace {

// Adds the entries of `fileText`, a text the catalogue keeps: the tables point into it.
void readKeptText(std::string_view fileText) {
  // Room for about one entry per 64 bytes of file (the default file has one per 77), so a first
  // load does not grow the tables step by step, touching fresh memory at every step.
  names.reserve(names.size() + fileText.size() / 64);
  signatures.reserve(signatures.size() + fileText.size() / 64);
  // Each entry is added a few entries after it is read, in the same order (so the last entry
  // for a name or a hash still wins), and its two slots are fetched meanwhile: they lie anywhere in
  // the tables, which a first load or a load after other work finds outside the caches. (Adding
  // each entry at once was about as fast with the tables in the caches, and 5 to 20 % slower
  // without.) A bad hash skips just its own line.
  struct Pending {
    std::string_view name;
    std::string_view paramText;
    NativeHash hash = 0;
    std::uint64_t nameSlot = 0;  // the keys' hashes in their tables, made once for both uses
    std::uint64_t hashSlot = 0;
  };
  const auto add = [](const Pending& entry) {
    names.insertOrAssignHashed(entry.name, entry.nameSlot, entry.hash);
    signatures.insertOrAssignHashed(entry.hash, entry.hashSlot,
                                    NativeSignature{entry.hash, entry.paramText});
  };
  constexpr std::size_t depth = 8;
  Pending pending[depth];
  std::size_t read = 0;
  // Where the lines stand, for the notes: in a call section, in [Settings] (as the call-section
  // reader and the settings pass tell them; only header lines change them).
  bool inCallSection = false;
  bool inSettings = false;
  auto& notes = catalogueReadNotes;
  notes = {};
  const auto noteLine = [&](std::size_t start, std::size_t end, const LineMarks& marks,
                            CatalogueLineKind kind) {
    if (kind == CatalogueLineKind::header) {
      auto line = fileText.substr(start, end - start);
      if (end < fileText.size() && line.ends_with('\r')) line.remove_suffix(1);
      inCallSection = selectedListId(parseSectionHeader(trimBlanks(line))).has_value();
      if (line.starts_with('[')) inSettings = parseSettingsLine(line, inSettings).opensSettings;
      return;
    }
    if (inCallSection) return;
    if ((kind == CatalogueLineKind::noEquals && marks.open != LineMarks::none &&
         marks.close != LineMarks::none) ||
        (kind == CatalogueLineKind::noParentheses && !inSettings))
      notes.linesOutsideCallSections = true;
  };
  const auto loneReturn = [&](std::size_t) { notes.loneCarriageReturn = true; };
  forEachMarkedLine(
      fileText,
      [&](std::size_t start, std::size_t end, const LineMarks& marks) {
        const auto line = parseMarkedCatalogueLine(fileText, start, end, marks);
        if (line.kind != CatalogueLineKind::entry) return noteLine(start, end, marks, line.kind);
        const Pending entry{line.name, line.paramText, line.hash.value,
                            NativeNameTable::hashOf(line.name),
                            NativeSignatureTable::hashOf(line.hash.value)};
        names.prefetch(entry.nameSlot);
        signatures.prefetch(entry.hashSlot);
        auto& slot = pending[read % depth];
        if (read >= depth) add(slot);
        slot = entry;
        ++read;
      },
      loneReturn);
  for (auto next = read > depth ? read - depth : 0; next < read; ++next) add(pending[next % depth]);
}

}  // namespace

void readNativeCatalogue(std::string_view fileText) {
  auto& text = nextCatalogueText();
  text.assign(fileText.begin(), fileText.end());
  readKeptText(text);
}

std::optional<std::string_view> readNativeCatalogue() {
  // Read into a text of the catalogue's own: the entries point into it for as long as they stand.
  auto& text = nextCatalogueText();
  if (!readConfigFile(configPath, text)) {
    text.clear();
    return std::nullopt;
  }
  const auto read = withoutByteOrderMark(text);
  readKeptText(read);
  return read;
}

}  // namespace corvantide
