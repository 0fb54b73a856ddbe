#pragma once
// A flat open-addressing hash table for the catalogue: the entries in one array, in the order
// their keys were first added, and beside them an array of slots (linear probing) that points
// into it. A load fills two of these with thousands of entries inside one game frame, so an entry
// costs no node of its own, and a lookup reads one slot and one entry.
//
// Only what the plugin and its tools use: find, insertOrAssign, entryFor (each also with a hash
// the caller has already made), prefetch, iteration (first-insertion order), clear and reserve. A
// cleared table keeps its entries (and so the storage of their keys and values) for the next fill,
// so a reload of the same file allocates nothing. An insertion may move the entries: pointers to
// them are then invalid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "natives/text.h"

namespace corvantide {

// `Hasher` maps a key, or anything the key compares equal to (a std::string_view for a
// std::string key), to 64 well-mixed bits: the low ones choose the slot, the high ones are kept
// in the slot to skip most entries that do not match without reading them.
template <class Key, class Value, class Hasher>
class FlatTable {
 public:
  using Entry = std::pair<Key, Value>;

  Entry* begin() { return entries_.data(); }
  Entry* end() { return entries_.data() + size_; }
  const Entry* begin() const { return entries_.data(); }
  const Entry* end() const { return entries_.data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The entry with this key, or end().
  template <class Lookup>
  Entry* find(const Lookup& key) {
    return begin() + indexOf(key);
  }
  template <class Lookup>
  const Entry* find(const Lookup& key) const {
    return begin() + indexOf(key);
  }

  // Adds the key with `value`, or gives the key's entry `value`; returns that entry. A new entry
  // takes the place of a cleared one when there is one, whose storage the assignments reuse.
  template <class Lookup>
  Entry& insertOrAssign(const Lookup& key, const Value& value) {
    return insertOrAssignHashed(key, hashOf(key), value);
  }
  // The same, for a key whose hash the caller has from hashOf (having fetched its slot with it).
  template <class Lookup>
  Entry& insertOrAssignHashed(const Lookup& key, std::uint64_t h, const Value& value) {
    auto& entry = entryForHashed(key, h);
    entry.second = value;
    return entry;
  }

  // Returns the key's entry, adding the key if it is not there. A value just added is whatever
  // the cleared entry whose place it takes held (a default Value when there was none), so that a
  // caller that fills it in place reuses that entry's storage: it must set every part of it.
  template <class Lookup>
  Entry& entryFor(const Lookup& key) {
    return entryForHashed(key, hashOf(key));
  }
  template <class Lookup>
  Entry& entryForHashed(const Lookup& key, std::uint64_t h) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? minimumSlots : slots_.size() * 2);
    const auto mask = slots_.size() - 1;
    auto slot = static_cast<std::size_t>(h) & mask;
    for (;; slot = (slot + 1) & mask) {
      const auto s = slots_[slot];
      if (s == 0) break;
      auto& entry = entries_[indexIn(s)];
      if (tagOf(s) == tagOf(h) && entry.first == key) return entry;
    }
    if (size_ == entries_.size()) {
      entries_.emplace_back(Key(key), Value{});
    } else {
      entries_[size_].first = key;
    }
    ++size_;
    slots_[slot] = (tagOf(h) << 32) | size_;
    return entries_[size_ - 1];
  }

  // Empties the table, keeping its storage for the next fill, but not far more than the fill
  // just emptied needed: after a huge file a normal one neither pays for clearing the huge slot
  // array nor keeps it.
  void clear() {
    const auto wanted = slotCountFor(size_);
    if (slots_.size() > 4 * wanted) {
      std::vector<std::uint64_t>(wanted, 0).swap(slots_);
      if (entries_.size() > 2 * size_) {
        entries_.resize(2 * size_);
        entries_.shrink_to_fit();
      }
    } else {
      std::fill(slots_.begin(), slots_.end(), 0);
    }
    size_ = 0;
  }

  // Empties the table and gives all its storage back, asking for none (clear may ask for a
  // smaller slot array): for a caller that has run out of memory.
  void release() noexcept {
    std::vector<Entry>().swap(entries_);
    std::vector<std::uint64_t>().swap(slots_);
    size_ = 0;
  }

  // The hash that places `key`.
  template <class Lookup>
  static std::uint64_t hashOf(const Lookup& key) {
    return Hasher{}(key);
  }

  // Starts fetching the slot where the key of hash `h` would be looked up or added (a hint for a
  // reader that adds keys a little after reading them, while their slots arrive). Always
  // inlined: a compiler that sees a call with no visible effect may drop it, the hint with it.
  [[gnu::always_inline]] void prefetch(std::uint64_t h) const {
    if (!slots_.empty()) corvantide::prefetch(&slots_[h & (slots_.size() - 1)]);
  }

  // Makes room for `count` entries in all, so that filling up to that many rehashes nothing.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    const auto slotCount = slotCountFor(count);
    if (slotCount > slots_.size()) rehash(slotCount);
  }

 private:
  static constexpr std::size_t minimumSlots = 64;

  // Slots for `count` entries: a power of two, at least twice the count.
  static std::size_t slotCountFor(std::size_t count) {
    auto slots = minimumSlots;
    while (slots < count * 2) slots *= 2;
    return slots;
  }
  // A slot is (high half of the key's hash << 32) | (entry index + 1); 0 is free.
  static std::uint64_t tagOf(std::uint64_t bits) { return bits >> 32; }
  static std::size_t indexIn(std::uint64_t slot) {
    return static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1;
  }

  // Index of the entry with this key, or size_.
  template <class Lookup>
  std::size_t indexOf(const Lookup& key) const {
    if (slots_.empty()) return size_;
    const auto h = Hasher{}(key);
    const auto mask = slots_.size() - 1;
    for (auto slot = static_cast<std::size_t>(h) & mask;; slot = (slot + 1) & mask) {
      const auto s = slots_[slot];
      if (s == 0) return size_;
      if (tagOf(s) == tagOf(h) && entries_[indexIn(s)].first == key) return indexIn(s);
    }
  }

  void rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    const auto mask = slotCount - 1;
    for (std::size_t index = 0; index < size_; ++index) {
      const auto h = Hasher{}(entries_[index].first);
      auto slot = static_cast<std::size_t>(h) & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = (tagOf(h) << 32) | (index + 1);
    }
  }

  // Entries [0, size_) are the table; those after are cleared ones kept for their storage.
  std::vector<Entry> entries_;
  std::size_t size_ = 0;
  std::vector<std::uint64_t> slots_;
};

}  // namespace corvantide
