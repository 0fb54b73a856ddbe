#pragma once
// User text in messages: the load log's and the tools'. Whatever a file or a command line holds
// (escape sequences, NUL, invalid UTF-8, a megabyte on one line), a message that shows it can
// neither drive the terminal nor be cut short nor flood the screen.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvantide {

// The longest piece of user text a message shows, in bytes before escaping.
inline constexpr std::size_t quoteLimit = 120;

// `text` with every byte a terminal could act on written as an escape: control bytes, DEL and
// NUL as \xHH (\t, \n and \r as themselves escaped), C1 controls as \u0080..\u009F, each byte of
// invalid UTF-8 as \xHH. Valid UTF-8 above that stays as it is, and so does the backslash, so that
// Windows paths read right. Text longer than `limit` bytes is cut at a character and ends in
// "...".
std::string escaped(std::string_view text, std::size_t limit = quoteLimit);

// escaped() between single quotes, with ' written as \'.
std::string quoted(std::string_view text, std::size_t limit = quoteLimit);

// A text of a fixed room, filled in place: where a message is made that may not allocate (a
// fault's line in the log and its subtitle). What does not fit is cut, and cut() says so.
class FixedText {
 public:
  FixedText(char* data, std::size_t room) : data_(data), room_(room) {}
  void append(std::string_view text);
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void clear() {
    size_ = 0;
    cut_ = false;
  }
  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  bool cut() const { return cut_; }

 private:
  char* data_;
  std::size_t room_;
  std::size_t size_ = 0;
  bool cut_ = false;
};

// escaped() appended to `out`, allocating nothing.
void appendEscaped(FixedText& out, std::string_view text, std::size_t limit = quoteLimit);

// A JSON string (with its double quotes) that is valid JSON and valid UTF-8 for any input: each
// byte of invalid UTF-8 becomes the character of the same number (\u00XX). Never cut.
std::string jsonQuoted(std::string_view text);

}  // namespace corvantide
