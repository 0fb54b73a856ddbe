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

#if defined(__SSE2__) || defined(_M_X64)
// Bits of the sixteen bytes at `bytes` that are a line feed or a mark (every x86-64 processor
// compares sixteen bytes at once).
inline std::uint64_t lineMarkBits16(const char* bytes) {
  const auto block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                              _mm_cmpeq_epi8(block, _mm_set1_epi8('='))),
                                 _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('(')),
                                              _mm_cmpeq_epi8(block, _mm_set1_epi8(')'))));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
}
#endif

// Bit i set where byte i of the 64 at `bytes` is a line feed, "=", "(" or ")".
inline std::uint64_t lineMarkMask(const char* bytes) {
#if defined(__SSE2__) || defined(_M_X64)
  return lineMarkBits16(bytes) | lineMarkBits16(bytes + 16) << 16 |
         lineMarkBits16(bytes + 32) << 32 | lineMarkBits16(bytes + 48) << 48;
#else
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '=' || c == '(' || c == ')') mask |= std::uint64_t{1} << i;
  }
  return mask;
#endif
}

// Calls f(start, end, marks) for each line of `text` (line ends as takeLine): `start` is where
// the line begins, `end` where its line feed stands (text.size() for a last line without one; a
// CR before the line feed is left to the caller), `marks` the first marks between them.
template <class F>
void forEachMarkedLine(std::string_view text, F&& f) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  LineMarks marks;
  std::size_t lineStart = 0;
  for (std::size_t chunk = 0; chunk < size; chunk += 64) {
    std::uint64_t mask;
    if (size - chunk >= 64) {
      mask = lineMarkMask(bytes + chunk);
    } else {
      char last[64] = {};  // zeros are no marks
      std::memcpy(last, bytes + chunk, size - chunk);
      mask = lineMarkMask(last);
    }
    for (; mask != 0; mask &= mask - 1) {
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

}  // namespace corvantide
