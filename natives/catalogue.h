#pragma once
// The native catalogue: which names the call lines may use, and the parameter kinds that decide
// how each argument text is converted. Every line of the file shaped like
//   " CEIL(float value)=0x11E019C8F43ACC8A"
// is an entry, whatever section it stands in; the last entry for a name or a hash wins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "natives/flat_table.h"
#include "natives/line_marks.h"
#include "natives/text.h"

namespace corvantide {

using NativeHash = std::uint64_t;

// The kind of one native parameter; the codes are part of the plugin's contract.
enum class ParamType : std::int32_t {
  INT = 0,
  ENTITY = 1,
  BOOL = 2,
  FLOAT = 3,
  CHAR = 4,
  HASH = 5,
  PED = 6,
  PLAYER = 7,
  VEHICLE = 8,
};

// What a pointer parameter points to: its type word without the star, lower-cased as the kind
// rule lower-cases it ("float* groundZ" points to a float). The kind of such a parameter stays
// what the kind rule gives (INT for all of these); this only says how an "&" argument fills the
// cell whose address the native gets. "const char*" is text (CHAR), not a pointer.
enum class Pointee : std::uint8_t {
  none,        // not a pointer
  floatValue,  // float*
  boolValue,   // BOOL*
  hashValue,   // Hash*
  handle,      // Entity*, Ped*, Vehicle*, Object*, Any*, int*, ScrHandle*, Blip*: a 32-bit value
  vector3,     // Vector3*
  text,        // char*: a text buffer the native writes
  other,       // any other word: a cell of unknown layout, which takes no value
};

struct NativeSignature {
  NativeHash hash = 0;
  // The parameter text of the entry that gave this signature ("float x, int y": what stands
  // between its parentheses), in the text the catalogue keeps. Its kinds are read from it when
  // they are asked for (paramsOf): a file names thousands of natives and its call lines use a
  // few, and reading every list at every load was two fifths of the load's instructions.
  std::string_view paramText;
};

// The parameter kinds of one signature, in declaration order.
struct ParamList {
  std::vector<ParamType> params;
  // One per parameter when any parameter is a pointer; empty otherwise (nine natives in ten).
  std::vector<Pointee> pointees;
};

// Reads the kinds (and the pointees) of `signature`'s parameter text.
ParamList paramsOf(const NativeSignature& signature);
// The same into `list`, replacing what it held and reusing its storage.
void readParamsOf(const NativeSignature& signature, ParamList& list);

// What parameter `index` of `list` points to; none for a parameter that is not a pointer.
inline Pointee pointeeOf(const ParamList& list, std::size_t index) {
  return index < list.pointees.size() ? list.pointees[index] : Pointee::none;
}

// Name (exact, case-sensitive) to hash, and hash to signature, in flat tables (see flat_table.h).
struct NativeNameHasher {
  std::uint64_t operator()(std::string_view name) const;
};
struct NativeHashHasher {
  // Catalogue hashes are well spread already; one multiplication mixes them into the low bits.
  std::uint64_t operator()(NativeHash hash) const {
    const auto x = hash * 0x9E3779B97F4A7C15ULL;
    return x ^ (x >> 32);
  }
};
// A name is a view of the entry's own bytes in the text the catalogue keeps: no copy per entry.
using NativeNameTable = FlatTable<std::string_view, NativeHash, NativeNameHasher>;
using NativeSignatureTable = FlatTable<NativeHash, NativeSignature, NativeHashHasher>;

// The process-wide catalogue tables, filled by each load of the configuration. Their names and
// parameter texts point into the texts the catalogue was read from, which it keeps until the
// tables are emptied.
extern NativeNameTable names;
extern NativeSignatureTable signatures;

// Empties both tables and lets go of the texts they pointed into, keeping the storage of the
// first one (a reload reads the file into it) unless a much larger file made it grow.
void clearCatalogue();
// Empties both tables and gives back all their memory and the texts', asking for none: for a
// caller that has run out of memory.
void releaseCatalogue() noexcept;

// Returns the kind for one lower-cased type word: an exact keyword, else INT.
ParamType classifyParamType(std::string_view lowerWord);

// Calls f(declaration) for each parameter declaration of a parameter text ("float x, int y"):
// the comma pieces, trimmed of blanks, empty ones skipped.
template <class F>
void forEachParamDeclaration(std::string_view paramText, F&& f) {
  forEachCommaPiece(paramText, [&](std::string_view piece) {
    piece = trimBlanks(piece);
    if (!piece.empty()) f(piece);
  });
}

// Returns the kind of one parameter declaration ("float x"): its first word, which ends at the
// first space only ("int\tx" is one unknown word), lower-cased and classified.
ParamType paramTypeOf(std::string_view declaration);

// Appends the kinds of a declaration's parameter text ("float x, int y") to `params`.
void readParamList(std::string_view paramText, std::vector<ParamType>& params);
// The same, and sets `pointees` to what each declaration points to (pointeeOfDeclaration), one
// entry per declaration when any is a pointer, and empty otherwise (only "const char*" texts
// included), as most natives have no pointer parameter.
void readParamList(std::string_view paramText, std::vector<ParamType>& params,
                   std::vector<Pointee>& pointees);

// Returns the pointee for one lower-cased type word without its star: an exact keyword, else other.
Pointee classifyPointee(std::string_view lowerWord);
// Returns what one parameter declaration points to: none unless its first word (as paramTypeOf
// takes it) ends in "*".
Pointee pointeeOfDeclaration(std::string_view declaration);

// Result of reading a catalogue hash text (base 16, unsigned 64-bit conversion rules).
enum class HashTextStatus { ok, noDigits, outOfRange };
struct HashText {
  NativeHash value = 0;
  HashTextStatus status = HashTextStatus::noDigits;
  std::size_t end = 0;  // index of the first character not read (what follows is ignored)
};
// Reads a hash text: leading white space, optional sign ("-" negates modulo 2^64), optional
// 0x/0X, hex digits up to the first other character.
HashText readHashText(std::string_view text);

// What one line is to the catalogue reader.
enum class CatalogueLineKind {
  blank,             // empty after trimming
  header,            // first character "["
  noEquals,          // no "=" at all
  emptyDeclaration,  // nothing before the "="
  noParentheses,     // the declaration lacks "(" or ")"
  badHash,           // shaped like an entry, but the hash text cannot be read: skipped
  entry,
};
struct CatalogueLine {
  CatalogueLineKind kind = CatalogueLineKind::blank;
  std::string_view name;       // entry, badHash: the native name
  std::string_view paramText;  // entry, badHash: text between the first "(" and the first ")"
  std::string_view hashText;   // from noParentheses on: trimmed text after the first "="
  HashText hash;               // entry, badHash
};
// Classifies the line of `text` from `start` to `end` (where its line feed stands, or the end of
// the text; a CR before that line feed is not part of the line), whose first "=", "(" and ")"
// are `marks` (as forEachMarkedLine finds them for a whole file): the catalogue's line rule.
CatalogueLine parseMarkedCatalogueLine(std::string_view text, std::size_t start, std::size_t end,
                                       const LineMarks& marks);
// The same for one line (as read, without its line end), its marks searched for in it.
CatalogueLine parseCatalogueLine(std::string_view line);

// What the catalogue's pass over a whole text saw besides its entries, for the load record to
// look at closer only when there is something to see (the default file has neither).
struct CatalogueReadNotes {
  // A carriage return that ends no line (no line feed after it).
  bool loneCarriageReturn = false;
  // A line outside the call sections that may be a call, a setting outside [Settings] or an
  // entry without parameters: one with "(" and ")" but no "=", or one with "=" but no "(" before
  // it, outside [Settings].
  bool linesOutsideCallSections = false;
};
// The notes of the last text read (cleared with the tables).
extern CatalogueReadNotes catalogueReadNotes;

// Adds every catalogue entry of `fileText` to the tables, from a copy the catalogue keeps; never
// empties them.
void readNativeCatalogue(std::string_view fileText);
// Reads the configuration file into a text the catalogue keeps (in storage that starts on a cache
// line) and adds the entries of that text without its byte-order mark (withoutByteOrderMark);
// returns that text, so that a load's other passes read the very same bytes, or nothing (and adds
// nothing) if the file cannot be read. The text stands until clearCatalogue.
std::optional<std::string_view> readNativeCatalogue();

}  // namespace corvantide
