#pragma once
// Small text helpers shared by the line readers.
#include <string_view>

namespace corvantide {

// Returns `text` without its leading and trailing spaces (0x20) and tabs (0x09); nothing else is a
// blank here, so CR, LF and other white space stay. The result is always a view into `text` (an
// all-blank text gives the empty view at its end), so callers can tell where a piece stands.
constexpr std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return text.substr(text.size());
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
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
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for the C locale's white space: space, tab, LF, VT, FF, CR.
constexpr bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Calls f(line) for every line of `text`. A line ends at LF; a CR right before the LF is part of
// the line end (so CR LF files read alike on every platform); the last line needs no LF.
template <class F>
void forEachLine(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      f(text.substr(pos));
      return;
    }
    auto end = lf;
    if (end > pos && text[end - 1] == '\r') --end;
    f(text.substr(pos, end - pos));
    pos = lf + 1;
  }
}

// Calls f(piece) for each piece of `text` cut at every ","; a text ending in "," gives no piece
// after that comma, and an empty text gives no piece at all. Pieces are passed as they stand.
template <class F>
void forEachCommaPiece(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
      f(text.substr(pos));
      return;
    }
    f(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
}

}  // namespace corvantide
