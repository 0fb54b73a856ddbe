#pragma once
// The file's text rules that every reader shares: where a line ends, and the character classes
// (C white space, ASCII letter case).
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace corvantide {

// Returns `c` lower-cased if it is an ASCII capital A to Z, else unchanged.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// True if `text`, with A to Z lower-cased, equals `lower` (which must be lower case).
constexpr bool equalsLowerCased(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (asciiLower(text[i]) != lower[i]) return false;
  return true;
}

// The UTF-8 byte-order mark: three invisible bytes that Notepad writes at the start of a file
// saved as "UTF-8 with BOM".
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A file's text without the byte-order mark it may begin with: what every reader of the file is
// given, so that the first line of such a file (often [Settings]) reads as it looks. Only one mark
// is skipped; a second one is part of the first line.
constexpr std::string_view withoutByteOrderMark(std::string_view fileText) {
  return fileText.starts_with(byteOrderMark) ? fileText.substr(byteOrderMark.size()) : fileText;
}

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

// The line numbers (from 1) of offsets of `text` asked for in increasing order: the line feeds
// before each offset are counted once, from where the last question left off. Offsets past the
// end count as the end.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  std::size_t lineOf(std::size_t offset) {
    offset = offset < text_.size() ? offset : text_.size();
    if (offset > counted_) {
      line_ += static_cast<std::size_t>(
          std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                     text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
      counted_ = offset;
    }
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
};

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

}  // namespace corvantide
