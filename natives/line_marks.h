#pragma once
// Lines and the marks of the catalogue rule in them ("=", "(" and ")"), found for a whole text in
// one pass: each 64 bytes become one 64-bit mask of the line feeds and marks they hold, and the
// reader then visits only the set bits, four or five in a catalogue line of about 77 bytes. Going
// line by line instead runs a library search for the line end and three more for the marks, each
// over a few dozen bytes, on every line of every load.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace corvantide {

// Where a line's first "=", "(" and ")" stand in the text; `none` for each that it lacks.
struct LineMarks {
  static constexpr std::size_t none = std::string_view::npos;
  std::size_t equals = none;
  std::size_t open = none;
  std::size_t close = none;
};

// The bits of 64 bytes: `marks` where a byte is a line feed, "=", "(" or ")"; `feeds` and
// `returns` where it is a line feed and a carriage return.
struct BlockMasks {
  std::uint64_t marks = 0;
  std::uint64_t feeds = 0;
  std::uint64_t returns = 0;
};

#if defined(__SSE2__) || defined(_M_X64)
// The same for the sixteen bytes at `bytes`, put at bit `shift` (every x86-64 processor
// compares sixteen bytes at once).
inline void addBlockMasks16(const char* bytes, int shift, BlockMasks& masks) {
  const auto block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto feeds = _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'));
  const auto hits = _mm_or_si128(_mm_or_si128(feeds, _mm_cmpeq_epi8(block, _mm_set1_epi8('='))),
                                 _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('(')),
                                              _mm_cmpeq_epi8(block, _mm_set1_epi8(')'))));
  const auto bits = [](__m128i v) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v))};
  };
  masks.marks |= bits(hits) << shift;
  masks.feeds |= bits(feeds) << shift;
  masks.returns |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))) << shift;
}
#endif

inline BlockMasks blockMasks(const char* bytes) {
  BlockMasks masks;
#if defined(__SSE2__) || defined(_M_X64)
  for (int i = 0; i < 4; ++i) addBlockMasks16(bytes + 16 * i, 16 * i, masks);
#else
  for (int i = 0; i < 64; ++i) {
    const char c = bytes[i];
    const auto bit = std::uint64_t{1} << i;
    if (c == '\n' || c == '=' || c == '(' || c == ')') masks.marks |= bit;
    if (c == '\n') masks.feeds |= bit;
    if (c == '\r') masks.returns |= bit;
  }
#endif
  return masks;
}

// Bit i set where byte i of the 64 at `bytes` is a line feed, "=", "(" or ")".
inline std::uint64_t lineMarkMask(const char* bytes) { return blockMasks(bytes).marks; }

// Calls f(start, end, marks) for each line of `text` (line ends as takeLine): `start` is where
// the line begins, `end` where its line feed stands (text.size() for a last line without one; a
// CR before the line feed is left to the caller), `marks` the first marks between them; and
// loneReturn(at) for each carriage return that no line feed follows, which ends no line (the
// calls of both in no particular order to each other).
template <class F, class G>
void forEachMarkedLine(std::string_view text, F&& f, G&& loneReturn) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  LineMarks marks;
  std::size_t lineStart = 0;
  for (std::size_t chunk = 0; chunk < size; chunk += 64) {
    BlockMasks masks;
    if (size - chunk >= 64) {
      masks = blockMasks(bytes + chunk);
    } else {
      char last[64] = {};  // zeros are no marks
      std::memcpy(last, bytes + chunk, size - chunk);
      masks = blockMasks(last);
    }
    // A CR before a line feed of the same block is a line end; one before the next block's first
    // byte is read from the text.
    for (auto lone = masks.returns & ~(masks.feeds >> 1); lone != 0; lone &= lone - 1) {
      const auto at = chunk + static_cast<std::size_t>(std::countr_zero(lone));
      if (at + 1 >= size || bytes[at + 1] != '\n') loneReturn(at);
    }
    for (auto mask = masks.marks; mask != 0; mask &= mask - 1) {
      const auto at = chunk + static_cast<std::size_t>(std::countr_zero(mask));
      const char c = bytes[at];
      if (c == '\n') {
        f(lineStart, at, static_cast<const LineMarks&>(marks));
        marks = LineMarks{};
        lineStart = at + 1;
      } else if (c == '(') {
        if (marks.open == LineMarks::none) marks.open = at;
      } else if (c == ')') {
        if (marks.close == LineMarks::none) marks.close = at;
      } else if (marks.equals == LineMarks::none) {
        marks.equals = at;
      }
    }
  }
  if (lineStart < size) f(lineStart, size, static_cast<const LineMarks&>(marks));
}

template <class F>
void forEachMarkedLine(std::string_view text, F&& f) {
  forEachMarkedLine(text, f, [](std::size_t) {});
}

}  // namespace corvantide
