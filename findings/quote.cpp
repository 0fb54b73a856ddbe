/*
 * Turns arbitrary bytes into text fit for a message or a JSON string by walking the input one
 * valid UTF-8 sequence or one single byte at a time. One templated walker escapes for both a
 * growing std::string and a FixedText, so escaped(), quoted() and appendEscaped() differ only in
 * the output and the quote mark they hand it. jsonQuoted() walks on its own, since JSON needs
 * other escapes and the text is not cut there.
 */
#include "findings/quote.h"

#include <algorithm>
#include <cstdint>

namespace corvantide {

namespace {

// Length of the valid UTF-8 sequence at text[at] (2 to 4), or 0 if there is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so these
  // ranges leave them out.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    // ASCII ends here too, so 0 does not mean invalid: the callers then judge the single byte by
    // its value.
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes unchecked. The subtraction
  // cannot wrap, as callers keep `at` inside the text.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // E0 80 80, for example, decodes to 0 in three bytes: a longer spelling of a character that has
  // a shorter one.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Valid only after utf8Length() gave 2, as it reads text[at + 1] unchecked. C2 85 gives (2 << 6) |
// 5 = 0x85.
std::uint32_t codeOf2(std::string_view text, std::size_t at) {
  return ((static_cast<unsigned char>(text[at]) & 0x1Fu) << 6) |
         (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
}

// `prefix` (a backslash and "u" or "x"), then `digits` capital hexadecimal digits of `value`.
template <class Out>
void appendCode(Out& out, const char* prefix, unsigned value, int digits) {
  out.append(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back("0123456789ABCDEF"[(value >> shift) & 0xFu]);
}

template <class Out>
void escapeText(Out& out, std::string_view text, std::size_t limit, char quote) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto length = utf8Length(text, at);
    const auto step = length == 0 ? 1 : length;
    // The limit counts input bytes, not escaped ones. With a limit of 120, a three-byte character
    // at 119 would end at 122, so it is dropped whole; a text of exactly 120 bytes gets no dots.
    if (at + step > limit) {
      out.append("...");
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 2 && codeOf2(text, at) < 0xA0) {
      appendCode(out, "\\u", codeOf2(text, at), 4);  // a C1 control
    } else if (length > 0) {
      out.append(text.substr(at, length));
    } else if (quote != 0 && byte == static_cast<unsigned char>(quote)) {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte == '\n') {
      out.append("\\n");
    } else if (byte == '\r') {
      out.append("\\r");
    } else if (byte == '\t') {
      out.append("\\t");
    } else if (byte < 0x20 || byte >= 0x7F) {
      appendCode(out, "\\x", byte, 2);
    } else {
      out.push_back(static_cast<char>(byte));
    }
    at += step;
  }
}

std::string escapeText(std::string_view text, std::size_t limit, char quote) {
  std::string out;
  escapeText(out, text, limit, quote);
  return out;
}

}  // namespace

std::string escaped(std::string_view text, std::size_t limit) { return escapeText(text, limit, 0); }

void FixedText::append(std::string_view text) {
  // size_ never exceeds room_, so the subtraction cannot wrap; a full buffer takes 0 bytes.
  const auto fits = std::min(text.size(), room_ - size_);
  std::copy_n(text.data(), fits, data_ + size_);
  size_ += fits;
  // Stays set through later appends that fit, until clear().
  cut_ = cut_ || fits < text.size();
}

void appendEscaped(FixedText& out, std::string_view text, std::size_t limit) {
  escapeText(out, text, limit, 0);
}

std::string quoted(std::string_view text, std::size_t limit) {
  std::string out(1, '\'');
  out += escapeText(text, limit, '\'');
  out += '\'';
  return out;
}

std::string jsonQuoted(std::string_view text) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < text.size()) {
    const auto length = utf8Length(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length > 0 && !(length == 2 && codeOf2(text, at) < 0xA0)) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    if (length == 2) {  // a C1 control: one character
      appendCode(out, "\\u", codeOf2(text, at), 4);
      at += 2;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      appendCode(out, "\\u", byte, 4);
    } else {
      out += static_cast<char>(byte);
    }
    ++at;
  }
  return out + "\"";
}

}  // namespace corvantide
