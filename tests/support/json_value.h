/*
 * Parses text by recursive descent into a tree of Json values that own their contents. parse reads
 * one value and calls itself for array elements and object members, while the helpers move one
 * shared position, at_, forward through the text. A failure leaves as an exception, so no partial
 * tree is returned. The parser only views its text, which must outlive the parse; the finished
 * tree no longer needs it.
 */
#pragma once
// A small JSON reader for tests that look inside an answer: objects, arrays, strings (with \u
// escapes below 0x10000 written as UTF-8), numbers, true, false and null. Throws on anything else,
// which fails the test that reads it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvantide::test {

// kind tells which field holds the value; the others keep their defaults, so size() is 0 for an
// object or a string.
struct Json {
  enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;

  // Throws on an absent key, where the map's own operator[] would add an empty member.
  const Json& operator[](const std::string& key) const {
    const auto found = object.find(key);
    if (kind != Kind::object || found == object.end()) throw std::runtime_error("no member " + key);
    return found->second;
  }
  const Json& operator[](std::size_t index) const { return array.at(index); }
  bool has(const std::string& key) const { return object.count(key) != 0; }
  bool isNull() const { return kind == Kind::null; }
  std::size_t size() const { return array.size(); }
  std::size_t integer() const { return static_cast<std::size_t>(number); }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}
  Json parseWhole() {
    auto value = parse();
    skipSpace();
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
  }
  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  // Moves past the word only on a match, so a caller can try one alternative after another.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  char next() {
    if (at_ >= text_.size()) fail("end of text");
    return text_[at_++];
  }
  Json parse() {
    skipSpace();
    Json value;
    if (take("null")) return value;
    if (take("true") || take("false")) {
      value.kind = Json::Kind::boolean;
      // The word is already consumed, so its last two characters decide: "ue" is true, "se" is
      // false.
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return value;
    }
    const char c = next();
    if (c == '"') {
      value.kind = Json::Kind::string;
      value.string = parseString();
    } else if (c == '[') {
      value.kind = Json::Kind::array;
      skipSpace();
      // An empty array must be caught here, because the loop demands a value first. It demands one
      // after each comma too, so "[1,]" fails.
      if (take("]")) return value;
      do value.array.push_back(parse());
      while (skipSpace(), take(","));
      if (!take("]")) fail("expected ]");
    } else if (c == '{') {
      value.kind = Json::Kind::object;
      skipSpace();
      if (take("}")) return value;
      do {
        skipSpace();
        if (next() != '"') fail("expected a key");
        auto key = parseString();
        skipSpace();
        if (!take(":")) fail("expected :");
        // A repeated key overwrites the earlier value, so the last one wins.
        value.object[key] = parse();
      } while (skipSpace(), take(","));
      if (!take("}")) fail("expected }");
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // next() has already passed the sign or first digit, so the number starts one back.
      const auto start = at_ - 1;
      while (at_ < text_.size() &&
             std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos)
        ++at_;
      value.kind = Json::Kind::number;
      value.number = std::stod(std::string(text_.substr(start, at_ - start)));
    } else {
      fail("unexpected character");
    }
    return value;
  }
  std::string parseString() {
    std::string out;
    while (true) {
      const char c = next();
      if (c == '"') return out;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
      // refused as control bytes.
      if (static_cast<unsigned char>(c) < 0x20) fail("raw control byte in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = next();
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'u': {
          const auto code = static_cast<std::uint32_t>(
              std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
          at_ += 4;
          // Writes one, two or three UTF-8 bytes by size: 00e9 gives 0xC0 | 3 and 0x80 | 0x29, the
          // bytes C3 A9.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: fail("unknown escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

inline Json parseJson(std::string_view text) { return JsonParser(text).parseWhole(); }

}  // namespace corvantide::test
