#include "natives/catalogue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "config/config_file.h"
#include "natives/text.h"

namespace corvantide {

NativeNameTable names;
NativeSignatureTable signatures;

// --- NativeNameTable ---

namespace {

constexpr std::size_t nameBlockSize = 64 * 1024;

std::uint64_t load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ULL;
  x ^= x >> 32;
  return x;
}

}  // namespace

std::uint64_t NativeNameTable::hashName(std::string_view name) {
  // Eight bytes at a time; the tail is read as a shorter word. Names are short and unrelated to
  // any attacker, so a fast mix is enough.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ name.size();
  const char* bytes = name.data();
  auto left = name.size();
  for (; left >= 8; bytes += 8, left -= 8)
    h = (h ^ load64(bytes)) * 0xFF51AFD7ED558CCDULL, h ^= h >> 29;
  if (left > 0) {
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes, left);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
  }
  return mix64(h);
}

NativeNameTable::NativeNameTable(std::initializer_list<value_type> entries) {
  reserve(entries.size());
  for (const auto& [name, hash] : entries) insert(name, hash, false);
}

NativeNameTable::NativeNameTable(const NativeNameTable& other) {
  reserve(other.size());
  for (const auto& [name, hash] : other) insert(name, hash, false);
}

NativeNameTable& NativeNameTable::operator=(const NativeNameTable& other) {
  if (this != &other) {
    clear();
    reserve(other.size());
    for (const auto& [name, hash] : other) insert(name, hash, false);
  }
  return *this;
}

NativeHash& NativeNameTable::at(std::string_view name) {
  const auto index = indexOf(name);
  if (index == size()) throw std::out_of_range("NativeNameTable::at: no such name");
  return entries_[index].second;
}

const NativeHash& NativeNameTable::at(std::string_view name) const {
  const auto index = indexOf(name);
  if (index == size()) throw std::out_of_range("NativeNameTable::at: no such name");
  return entries_[index].second;
}

std::size_t NativeNameTable::indexOf(std::string_view name) const {
  if (slots_.empty()) return size();
  const auto h = hashName(name);
  const auto tag = h >> 32;
  const auto mask = slots_.size() - 1;
  for (auto slot = static_cast<std::size_t>(h) & mask;; slot = (slot + 1) & mask) {
    const auto entry = slots_[slot];
    if (entry == 0) return size();
    const auto index = static_cast<std::size_t>(entry & 0xFFFFFFFFU) - 1;
    if ((entry >> 32) == tag && entries_[index].first == name) return index;
  }
}

std::pair<NativeNameTable::iterator, bool> NativeNameTable::insert(std::string_view name,
                                                                   NativeHash hash, bool assign) {
  if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : slots_.size() * 2);
  const auto h = hashName(name);
  const auto tag = h >> 32;
  const auto mask = slots_.size() - 1;
  auto slot = static_cast<std::size_t>(h) & mask;
  for (;; slot = (slot + 1) & mask) {
    const auto entry = slots_[slot];
    if (entry == 0) break;
    const auto index = static_cast<std::size_t>(entry & 0xFFFFFFFFU) - 1;
    if ((entry >> 32) == tag && entries_[index].first == name) {
      if (assign) entries_[index].second = hash;
      return {begin() + index, false};
    }
  }
  entries_.emplace_back(store(name), hash);
  slots_[slot] = (tag << 32) | entries_.size();
  return {end() - 1, true};
}

std::string_view NativeNameTable::store(std::string_view name) {
  if (name.empty()) return {};
  while (block_ < blocks_.size() && blocks_[block_].size - used_ < name.size()) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    const auto size = std::max(nameBlockSize, name.size());
    blocks_.push_back({std::make_unique<char[]>(size), size});
    used_ = 0;
  }
  char* copy = blocks_[block_].bytes.get() + used_;
  std::memcpy(copy, name.data(), name.size());
  used_ += name.size();
  return {copy, name.size()};
}

void NativeNameTable::rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const auto mask = slotCount - 1;
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    const auto h = hashName(entries_[index].first);
    auto slot = static_cast<std::size_t>(h) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = ((h >> 32) << 32) | (index + 1);
  }
}

void NativeNameTable::clear() {
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  block_ = 0;
  used_ = 0;
}

void NativeNameTable::reserve(std::size_t count) {
  entries_.reserve(count);
  std::size_t slotCount = slots_.empty() ? 64 : slots_.size();
  while (slotCount < count * 2) slotCount *= 2;
  if (slotCount != slots_.size()) rehash(slotCount);
}

bool operator==(const NativeNameTable& a, const NativeNameTable& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, hash] : a) {
    const auto found = b.find(name);
    if (found == b.end() || found->second != hash) return false;
  }
  return true;
}

// --- NativeSignatureTable ---

NativeSignatureTable::NativeSignatureTable(const NativeSignatureTable& other)
    : entries_(other.begin(), other.end()), size_(other.size_), slots_(other.slots_) {}

NativeSignatureTable& NativeSignatureTable::operator=(const NativeSignatureTable& other) {
  if (this != &other) {
    entries_.assign(other.begin(), other.end());
    size_ = other.size_;
    slots_ = other.slots_;
  }
  return *this;
}

NativeSignature& NativeSignatureTable::at(NativeHash hash) {
  const auto index = indexOf(hash);
  if (index == size_) throw std::out_of_range("NativeSignatureTable::at: no such hash");
  return entries_[index].second;
}

const NativeSignature& NativeSignatureTable::at(NativeHash hash) const {
  const auto index = indexOf(hash);
  if (index == size_) throw std::out_of_range("NativeSignatureTable::at: no such hash");
  return entries_[index].second;
}

std::pair<NativeSignatureTable::iterator, bool> NativeSignatureTable::insert(NativeHash hash) {
  if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : slots_.size() * 2);
  const auto mask = slots_.size() - 1;
  auto slot = slotOf(hash, mask);
  for (;; slot = (slot + 1) & mask) {
    const auto entry = slots_[slot];
    if (entry == 0) break;
    if (entries_[entry - 1].first == hash) return {begin() + (entry - 1), false};
  }
  if (size_ == entries_.size()) {
    entries_.emplace_back(hash, NativeSignature{});
  } else {
    // A cleared entry: reset to an empty signature, keeping its list's capacity.
    auto& reused = entries_[size_];
    reused.first = hash;
    reused.second.hash = 0;
    reused.second.params.clear();
  }
  ++size_;
  slots_[slot] = static_cast<std::uint32_t>(size_);
  return {begin() + (size_ - 1), true};
}

std::pair<NativeSignatureTable::iterator, bool> NativeSignatureTable::emplace(
    NativeHash hash, const NativeSignature& signature) {
  const auto inserted = insert(hash);
  if (inserted.second) inserted.first->second = signature;
  return inserted;
}

std::pair<NativeSignatureTable::iterator, bool> NativeSignatureTable::insert_or_assign(
    NativeHash hash, const NativeSignature& signature) {
  const auto inserted = insert(hash);
  inserted.first->second = signature;
  return inserted;
}

void NativeSignatureTable::rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const auto mask = slotCount - 1;
  for (std::size_t index = 0; index < size_; ++index) {
    auto slot = slotOf(entries_[index].first, mask);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

void NativeSignatureTable::clear() {
  size_ = 0;
  std::fill(slots_.begin(), slots_.end(), 0);
}

void NativeSignatureTable::reserve(std::size_t count) {
  entries_.reserve(count);
  std::size_t slotCount = slots_.empty() ? 64 : slots_.size();
  while (slotCount < count * 2) slotCount *= 2;
  if (slotCount != slots_.size()) rehash(slotCount);
}

namespace {

// A word of up to seven bytes as one number, its length in the top byte, so that comparing two
// words is comparing two numbers.
constexpr std::uint64_t packWord(std::string_view word) {
  std::uint64_t key = static_cast<std::uint64_t>(word.size()) << 56;
  for (std::size_t i = 0; i < word.size(); ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i])) << (8 * i);
  return key;
}

constexpr std::size_t longestKeyword = 7;  // "vehicle"

}  // namespace

ParamType classifyParamType(std::string_view lowerWord) {
  if (lowerWord.size() > longestKeyword) return ParamType::INT;
  switch (packWord(lowerWord)) {
    case packWord("entity"): return ParamType::ENTITY;
    case packWord("bool"): return ParamType::BOOL;
    case packWord("float"): return ParamType::FLOAT;
    case packWord("const"): return ParamType::CHAR;
    case packWord("hash"): return ParamType::HASH;
    case packWord("ped"): return ParamType::PED;
    case packWord("player"): return ParamType::PLAYER;
    case packWord("vehicle"): return ParamType::VEHICLE;
    default: return ParamType::INT;  // "int" and every other word
  }
}

void readParamList(std::string_view paramText, std::vector<ParamType>& params) {
  forEachCommaPiece(paramText, [&](std::string_view piece) {
    piece = trimBlanks(piece);
    if (piece.empty()) return;
    // The type word ends at the first space only: "int\tx" is one (unknown) word. A word longer
    // than any keyword is no keyword, so the search stops there.
    char lower[longestKeyword + 1];
    std::size_t length = 0;
    for (; length < piece.size() && piece[length] != ' '; ++length) {
      if (length == longestKeyword) {
        params.push_back(ParamType::INT);
        return;
      }
      lower[length] = asciiLower(piece[length]);
    }
    params.push_back(classifyParamType(std::string_view(lower, length)));
  });
}

HashText readHashText(std::string_view text) {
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
  if (i == digitsStart) return {0, HashTextStatus::noDigits};
  if (overflow) return {0, HashTextStatus::outOfRange};
  if (negative) result.value = 0 - result.value;
  result.status = HashTextStatus::ok;
  return result;
}

CatalogueLine parseCatalogueLine(std::string_view line) {
  CatalogueLine result;
  line = trimBlanks(line);
  if (line.empty()) return result;
  if (line.front() == '[') {
    result.kind = CatalogueLineKind::header;
    return result;
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    result.kind = CatalogueLineKind::noEquals;
    return result;
  }
  const auto declaration = trimBlanks(line.substr(0, equals));
  result.hashText = trimBlanks(line.substr(equals + 1));
  if (declaration.empty()) {
    result.kind = CatalogueLineKind::emptyDeclaration;
    return result;
  }
  const auto open = declaration.find('(');
  const auto close = declaration.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos) {
    result.kind = CatalogueLineKind::noParentheses;
    return result;
  }
  result.name = trimBlanks(declaration.substr(0, open));
  // A ")" before the "(" does not end the parameter text; it then runs to the end.
  result.paramText =
      close > open ? declaration.substr(open + 1, close - open - 1) : declaration.substr(open + 1);
  result.hash = readHashText(result.hashText);
  result.kind = result.hash.status == HashTextStatus::ok ? CatalogueLineKind::entry
                                                         : CatalogueLineKind::badHash;
  return result;
}

void readNativeCatalogue(std::string_view fileText) {
  forEachLine(fileText, [](std::string_view line) {
    const auto entry = parseCatalogueLine(line);
    if (entry.kind != CatalogueLineKind::entry) return;  // a bad hash skips just this line
    const auto hash = entry.hash.value;
    names.insert_or_assign(entry.name, hash);
    auto& signature = signatures[hash];  // a hash defined again is replaced whole
    signature.hash = hash;
    signature.params.clear();
    readParamList(entry.paramText, signature.params);
  });
}

void readNativeCatalogue() {
  if (auto& text = configReadBuffer(); readConfigFile(configPath, text)) readNativeCatalogue(text);
}

}  // namespace corvantide
