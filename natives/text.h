#pragma once
// Small text helpers shared by the line readers.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Returns `c` lower-cased if it is an ASCII capital A to Z, else unchanged.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// True if `text`, with A to Z lower-cased, equals `lower` (which must be lower case).
constexpr bool equalsLowerCased(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (asciiLower(text[i]) != lower[i]) return false;
  return true;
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

// True for the C locale's white space: space, tab, LF, VT, FF, CR.
constexpr bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns the line that starts at `pos` and moves `pos` to the start of the next line. A line ends
// at LF; a CR right before the LF is part of the line end (so CR LF files read alike on every
// platform); the last line needs no LF. `pos` must be a line start before the end of `text`.
inline std::string_view takeLine(std::string_view text, std::size_t& pos) {
  const auto start = pos;
  const auto lf = text.find('\n', start);
  if (lf == std::string_view::npos) {
    pos = text.size();
    return text.substr(start);
  }
  pos = lf + 1;
  auto end = lf;
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// --- Eight bytes at a time ---
// The readers go over every byte of every line at each load; on short fields a byte-by-byte loop
// costs more in mispredicted exits than in work, so the hot ones read eight bytes at once.

// The eight bytes at `bytes` as one word, the first byte in the low bits on little-endian
// machines (the only ones the word readers are used on; see wordReadsAreUsable).
inline std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}
inline constexpr bool wordReadsAreUsable = std::endian::native == std::endian::little;

// The high bit of every byte of `word` that equals `c`, and no other bit.
constexpr std::uint64_t bytesEqualMask(std::uint64_t word, char c) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  const auto x = word ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
  return ~(((x & low7) + low7) | x | low7);  // high bit set exactly where a byte of x is 0
}

// `word` with each byte A to Z lower-cased, the others unchanged (asciiLower on each byte).
constexpr std::uint64_t asciiLowerWord(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  const auto seven = word & 0x7F7F7F7F7F7F7F7FULL;
  const auto atLeastA = seven + ones * (0x80 - 'A');    // high bit set where seven >= 'A'
  const auto aboveZ = seven + ones * (0x80 - 'Z' - 1);  // high bit set where seven > 'Z'
  const auto capitals = (atLeastA ^ aboveZ) & ~word & (ones * 0x80);
  return word | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between a capital and its small letter
}

// Index of the lowest byte whose high bit is set in a non-zero mask.
constexpr std::size_t firstMarkedByte(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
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

// Calls f(line) for every line of `text` (line ends as takeLine).
template <class F>
void forEachLine(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) f(takeLine(text, pos));
}

// Returns the start of the first line at or after `pos` (a line start) whose first character is
// `c`, or, with `afterBlanks`, whose first character after leading spaces and tabs is `c`; the
// size of `text` if there is none. The same as taking each line in turn and testing it, but
// readers that only wait for a section header skip the lines between with one fast search.
inline std::size_t findLineStartingWith(std::string_view text, std::size_t pos, char c,
                                        bool afterBlanks) {
  for (auto hit = text.find(c, pos); hit != std::string_view::npos; hit = text.find(c, hit + 1)) {
    auto start = hit;
    if (afterBlanks)
      while (start > pos && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
    if (start == pos || text[start - 1] == '\n') return start;
  }
  return text.size();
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
