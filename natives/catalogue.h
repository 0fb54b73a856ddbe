#pragma once
// The native catalogue: which names the call lines may use, and the parameter kinds that decide
// how each argument text is converted. Every line of the file shaped like
//   " CEIL(float value)=0x11E019C8F43ACC8A"
// is an entry, whatever section it stands in; the last entry for a name or a hash wins.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  std::vector<ParamType> params;
  // One per parameter when any parameter is a pointer; empty otherwise (nine natives in ten), so
  // a load spends nothing on them.
  std::vector<Pointee> pointees;
};

// What parameter `index` of `signature` points to; none for a parameter that is not a pointer.
inline Pointee pointeeOf(const NativeSignature& signature, std::size_t index) {
  return index < signature.pointees.size() ? signature.pointees[index] : Pointee::none;
}

// The two catalogue tables are flat hash tables rather than node-based maps: a load fills them
// with thousands of entries inside one game frame, so an entry must cost no node and no pointer
// chase of its own. Both keep their storage when cleared (entries, names, parameter lists), so a
// reload of the same file allocates nothing. Both look like the standard maps where
// the plugin and its tools use them: find/end, at, count, contains, operator[],
// insert_or_assign, emplace, size, empty, clear, iteration and copies. Unlike a std::map,
// iteration is in the order in which the keys were first added (file order for a load), and an
// insertion may move the entries (iterators and references to them are then invalid). A key
// must not be changed through an iterator.

// Name (exact, case-sensitive) to hash.
class NativeNameTable {
 public:
  using key_type = std::string;
  using mapped_type = NativeHash;
  using value_type = std::pair<std::string, NativeHash>;
  using size_type = std::size_t;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  NativeNameTable() = default;
  NativeNameTable(std::initializer_list<std::pair<std::string_view, NativeHash>> entries);
  NativeNameTable(const NativeNameTable& other);
  NativeNameTable(NativeNameTable&&) noexcept = default;
  NativeNameTable& operator=(const NativeNameTable& other);
  NativeNameTable& operator=(NativeNameTable&&) noexcept = default;
  ~NativeNameTable() = default;

  iterator begin() { return entries_.data(); }
  iterator end() { return entries_.data() + size_; }
  const_iterator begin() const { return entries_.data(); }
  const_iterator end() const { return entries_.data() + size_; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator find(std::string_view name) { return begin() + indexOf(name); }
  const_iterator find(std::string_view name) const { return begin() + indexOf(name); }
  bool contains(std::string_view name) const { return indexOf(name) != size_; }
  size_type count(std::string_view name) const { return contains(name) ? 1 : 0; }
  NativeHash& at(std::string_view name);
  const NativeHash& at(std::string_view name) const;
  NativeHash& operator[](std::string_view name) { return insert(name, 0, false).first->second; }
  // Adds the name if it is new (the hash of an existing name is kept), as map::emplace does.
  std::pair<iterator, bool> emplace(std::string_view name, NativeHash hash) {
    return insert(name, hash, false);
  }
  std::pair<iterator, bool> insert_or_assign(std::string_view name, NativeHash hash) {
    return insert(name, hash, true);
  }
  // Empties the table; its storage is kept for the next fill, up to what the fill just emptied
  // needed (so a huge file once loaded does not stay in memory).
  void clear();
  void reserve(size_type count);

  // Starts fetching the slot where `name` would be looked up or added (a hint for a reader that
  // adds many names: large tables do not fit in the caches). Always inlined: a compiler that
  // sees a call with no visible effect may drop it, the hint with it.
  [[gnu::always_inline]] void prefetch(std::string_view name) const {
    if (!slots_.empty()) corvantide::prefetch(&slots_[hashName(name) & (slots_.size() - 1)]);
  }

  friend bool operator==(const NativeNameTable& a, const NativeNameTable& b);

 private:
  static std::uint64_t hashName(std::string_view name);
  // Index of the entry with this name, or size() when there is none.
  size_type indexOf(std::string_view name) const;
  std::pair<iterator, bool> insert(std::string_view name, NativeHash hash, bool assign);
  void rehash(size_type slotCount);

  // Entries [0, size_) are the table; those after are cleared ones kept for their names'
  // capacity, so refilling them with names of the same lengths allocates nothing.
  std::vector<value_type> entries_;
  size_type size_ = 0;
  // Open addressing, linear probing: (name hash high half << 32) | (entry index + 1); 0 is free.
  std::vector<std::uint64_t> slots_;
};

// Hash to signature. The parameter lists of cleared entries keep their capacity for reuse.
class NativeSignatureTable {
 public:
  using key_type = NativeHash;
  using mapped_type = NativeSignature;
  using value_type = std::pair<NativeHash, NativeSignature>;
  using size_type = std::size_t;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  NativeSignatureTable() = default;
  NativeSignatureTable(const NativeSignatureTable& other);
  NativeSignatureTable(NativeSignatureTable&&) noexcept = default;
  NativeSignatureTable& operator=(const NativeSignatureTable& other);
  NativeSignatureTable& operator=(NativeSignatureTable&&) noexcept = default;
  ~NativeSignatureTable() = default;

  iterator begin() { return entries_.data(); }
  iterator end() { return entries_.data() + size_; }
  const_iterator begin() const { return entries_.data(); }
  const_iterator end() const { return entries_.data() + size_; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Inline: the executor looks a signature up for every call it makes, every frame.
  iterator find(NativeHash hash) { return begin() + indexOf(hash); }
  const_iterator find(NativeHash hash) const { return begin() + indexOf(hash); }
  bool contains(NativeHash hash) const { return indexOf(hash) != size_; }
  size_type count(NativeHash hash) const { return contains(hash) ? 1 : 0; }
  NativeSignature& at(NativeHash hash);
  const NativeSignature& at(NativeHash hash) const;
  // Adds an empty signature (hash 0, no parameters) for a new hash, as map::operator[] does.
  NativeSignature& operator[](NativeHash hash) { return insert(hash).first->second; }
  std::pair<iterator, bool> emplace(NativeHash hash, const NativeSignature& signature);
  std::pair<iterator, bool> insert_or_assign(NativeHash hash, const NativeSignature& signature);
  void clear();
  void reserve(size_type count);
  // Starts fetching the slot where `hash` would be looked up or added (a hint, as above).
  [[gnu::always_inline]] void prefetch(NativeHash hash) const {
    if (!slots_.empty()) corvantide::prefetch(&slots_[slotOf(hash, slots_.size() - 1)]);
  }

 private:
  static std::size_t slotOf(NativeHash hash, std::size_t mask) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  }
  size_type indexOf(NativeHash hash) const {
    if (slots_.empty()) return size_;
    const auto mask = slots_.size() - 1;
    for (auto slot = slotOf(hash, mask);; slot = (slot + 1) & mask) {
      const auto entry = slots_[slot];
      if (entry == 0) return size_;
      if (entries_[entry - 1].first == hash) return entry - 1;
    }
  }
  std::pair<iterator, bool> insert(NativeHash hash);
  void rehash(size_type slotCount);

  // Entries [0, size_) are the table; those after are cleared ones kept for their capacity.
  std::vector<value_type> entries_;
  size_type size_ = 0;
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 is free
};
// The process-wide catalogue tables, filled by each load of the configuration.
extern NativeNameTable names;
extern NativeSignatureTable signatures;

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

// Returns the pointee for one lower-cased type word without its star: an exact keyword, else other.
Pointee classifyPointee(std::string_view lowerWord);
// Returns what one parameter declaration points to: none unless its first word (as paramTypeOf
// takes it) ends in "*".
Pointee pointeeOfDeclaration(std::string_view declaration);
// Sets `pointees` to one entry per declaration of a parameter text when any is a pointer, and
// empties it otherwise. Separate from readParamList, and it reads the text only when there is a
// star in it: most catalogue lines have none.
void readParamPointees(std::string_view paramText, std::vector<Pointee>& pointees);

// Result of reading a catalogue hash text (base 16, unsigned 64-bit conversion rules).
enum class HashTextStatus { ok, noDigits, outOfRange };
struct HashText {
  NativeHash value = 0;
  HashTextStatus status = HashTextStatus::noDigits;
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
// Classifies one line (as read, without its line end).
CatalogueLine parseCatalogueLine(std::string_view line);

// Adds every catalogue entry of `fileText` to the tables; never empties them.
void readNativeCatalogue(std::string_view fileText);
// Reads the configuration file and adds its entries; adds nothing if it cannot be read.
void readNativeCatalogue();

}  // namespace corvantide
