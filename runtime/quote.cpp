/*
 * Makes arbitrary bytes printable, either for plain messages or as a JSON string. Both paths walk
 * the text one character at a time and ask utf8Length whether a valid sequence starts there: valid
 * text is copied whole, while control characters and stray bytes become escapes. A stray byte
 * advances the walk by one, so broken input still reaches its end.
 */
#include "runtime/quote.h"

#include <cstdint>
#include <cstdio>

namespace corvantide {

namespace {

// Length of the valid UTF-8 sequence at text[at] (2 to 4), or 0 if there is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only start overlong two-byte forms, and F5 upward only codes above 10FFFF, so
  // none of them counts as a lead byte.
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
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Reads two bytes unchecked, so call it only where utf8Length returned 2.
std::uint32_t codeOf2(std::string_view text, std::size_t at) {
  return ((static_cast<unsigned char>(text[at]) & 0x1Fu) << 6) |
         (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
}

void appendFormatted(std::string& out, const char* format, unsigned value) {
  // Holds the longest result, a backslash, "u" and four hex digits, with its NUL: 7 bytes.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

std::string escapeText(std::string_view text, std::size_t limit, char quote) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto length = utf8Length(text, at);
    const auto step = length == 0 ? 1 : length;
    // The limit counts bytes of the input, not of the escaped output, and a sequence is never
    // split: with limit 4, "abc" followed by a three-byte character gives "abc...".
    if (at + step > limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 2 && codeOf2(text, at) < 0xA0) {
      appendFormatted(out, "\\u%04X", codeOf2(text, at));  // a C1 control
    } else if (length > 0) {
      out.append(text.substr(at, length));
    } else if (quote != 0 && byte == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      appendFormatted(out, "\\x%02X", byte);
    } else {
      out += static_cast<char>(byte);
    }
    at += step;
  }
  return out;
}

}  // namespace

std::string escaped(std::string_view text, std::size_t limit) { return escapeText(text, limit, 0); }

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
      appendFormatted(out, "\\u%04X", codeOf2(text, at));
      at += 2;
      continue;
    }
    // JSON needs the backslash escaped as well as the quote, which escapeText does not do.
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      appendFormatted(out, "\\u%04X", byte);
    } else {
      out += static_cast<char>(byte);
    }
    ++at;
  }
  return out + "\"";
}

}  // namespace corvantide
