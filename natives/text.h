#pragma once
// Small text helpers shared by the line readers of the catalogue and the call sections; the
// file's line ends and character classes are in config/text.h.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "config/text.h"

namespace corvantide {

// Returns `text` without its leading and trailing spaces (0x20) and tabs (0x09); nothing else is a
// blank here, so CR, LF and other white space stay. The result is always a view into `text` (an
// all-blank text gives the empty view at its end), so callers can tell where a piece stands.
constexpr std::string_view trimBlanks(std::string_view text) {
  // Plain loops: the readers trim every line of the file and most pieces of it, and a call to a
  // general character-set search per character costs more than the whole trim.
  std::size_t first = 0;
  auto last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// Value of a hexadecimal digit of either case, or -1 for any other character.
// (A table: hash texts are long runs of digits and letters mixed at random, on which range
// tests mispredict.)
inline constexpr auto hexDigitValues = [] {
  struct Table {
    signed char values[256];
  } table{};
  for (int c = 0; c < 256; ++c) {
    table.values[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                      : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                      : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                             : static_cast<signed char>(-1);
  }
  return table;
}();
constexpr int hexDigitValue(char c) { return hexDigitValues.values[static_cast<unsigned char>(c)]; }

// --- Eight bytes at a time ---
// The catalogue pass reads a hash text and hashes a name for each of thousands of entries at each
// load; both read eight bytes at once.

// The eight bytes at `bytes` as one word, the first byte in the low bits on little-endian
// machines (the only ones the word readers are used on; see wordReadsAreUsable).
inline std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}
inline constexpr bool wordReadsAreUsable = std::endian::native == std::endian::little;

// Sets `value` to the eight hexadecimal digits (either case) of `word`, its first byte the most
// significant digit, and returns true; false (`value` unchanged) if any byte is no such digit
// (the same test as hexDigitValue on each byte).
constexpr bool hexWordValue(std::uint64_t word, std::uint32_t& value) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = ones * 0x80;
  if ((word & highs) != 0) return false;  // bytes from 0x80 up are no digits; none carry below
  // Per byte, with no carry between bytes (each below 0x80): high bit set where x >= lo, and
  // clear where x > hi, for the ranges '0' to '9' and, on the byte with 0x20 set, 'a' to 'f'.
  const auto digits = (word + ones * (0x80 - '0')) & ~(word + ones * (0x80 - '9' - 1)) & highs;
  const auto small = word | ones * 0x20;
  const auto letters = (small + ones * (0x80 - 'a')) & ~(small + ones * (0x80 - 'f' - 1)) & highs;
  if ((digits | letters) != highs) return false;
  // A digit's low four bits are its value; a letter's are 1 to 6, nine below its value.
  auto v = (word & ones * 0x0F) + (letters >> 7) * 9;
  v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFULL;   // pairs of digits into bytes
  v = ((v << 8) | (v >> 16)) & 0x0000FFFF0000FFFFULL;  // pairs of bytes into 16 bits
  value = static_cast<std::uint32_t>((v << 16) | (v >> 32));
  return true;
}

// Asks the processor to start fetching the memory at `address` (a hint; nothing on compilers
// without the builtin). Always inlined: a compiler may otherwise take the call for one without
// effect and drop it.
[[gnu::always_inline]] inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Calls f(piece) for each piece of `text` cut at every ","; a text ending in "," gives no piece
// after that comma, and an empty text gives no piece at all. Pieces are passed as they stand.
template <class F>
void forEachCommaPiece(std::string_view text, F&& f) {
  // Pieces are a few characters long: a plain loop beats a library search per piece.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    f(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) f(text.substr(start));
}

}  // namespace corvantide
