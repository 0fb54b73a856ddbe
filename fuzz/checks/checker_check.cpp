/*
 * Runs the checker on a text through a sink that tests the lines of both reports as they arrive
 * and adds up the severities, then compares those sums with the summary's own totals. The first
 * broken rule is kept as the answer; the sums are looked at only when no line broke one. JSON
 * lines are tested by a reader written here, which moves one position forward through the text and
 * answers only whether it is valid, building no values.
 */
#include "fuzz/checks/checker_check.h"

#include <cstddef>

#include "tools/check/checker.h"
#include "tools/common/quote.h"

namespace corvantide::fuzz {

namespace {

using check::Severity;

// A small recursive-descent reader of JSON; depth is bounded, as the checker never nests deeper
// than two objects.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool whole() {
    blanks();
    if (!value(0)) return false;
    blanks();
    return at_ == text_.size();
  }

 private:
  bool value(int depth) {
    // The outermost value has depth 0 and each container adds one, so nine nested arrays pass and
    // a tenth fails. The end test comes before the switch reads a byte.
    if (depth > 8 || at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }
  bool object(int depth) {
    ++at_;
    blanks();
    if (take('}')) return true;
    // A comma must be followed by another name, so a trailing comma, as in {"a":1,}, fails at
    // string().
    do {
      blanks();
      if (!string()) return false;
      blanks();
      if (!take(':')) return false;
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (take(','));
    return take('}');
  }
  bool array(int depth) {
    ++at_;
    blanks();
    if (take(']')) return true;
    do {
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (take(','));
    return take(']');
  }
  bool string() {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const auto byte = static_cast<unsigned char>(text_[at_++]);
      if (byte == '"') return true;
      // The cast above keeps bytes from 0x80 up out of this test where char is signed. They pass
      // as they are; whether they form valid UTF-8 is not looked at here.
      if (byte < 0x20) return false;
      if (byte != '\\') continue;
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      if (escape == 'u') {
        for (int i = 0; i < 4; ++i, ++at_)
          if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])))
            return false;
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool number() {
    const auto start = at_;
    take('-');
    const auto digits = [&] {
      const auto from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    // A leading zero stands alone: in 01 only the 0 is taken, and the 1 left over makes whole()
    // fail.
    if (take('0')) {
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      // At most one sign is taken, so 1e+-2 fails for want of digits.
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return at_ > start;
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  void blanks() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

struct Both final : check::ReportSink {
  std::optional<std::string> problem;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  check::Summary totals;

  void lines(const std::string& text, const std::string& json) {
    if (problem) return;
    // escaped() changes nothing in a text that a terminal cannot act on (a backslash stays).
    // A diagnostic's detail is a line of its own after its first line.
    bool safe = !text.empty() && text.back() == '\n';
    for (std::size_t start = 0; safe && start < text.size();) {
      // The text is known to end with a line end, so find() succeeds each time: "a\nb\n" gives
      // bodies at 0 and 2, then start reaches 4, the size, and the loop ends.
      const auto end = text.find('\n', start);
      const auto body = std::string_view(text).substr(start, end - start);
      safe = tools::escaped(body, text.size()) == body;
      start = end + 1;
    }
    if (!safe)
      problem = "a text report line a terminal could act on: " + tools::escaped(text);
    else if (json.empty() || json.back() != '\n' ||
             !isJsonValue(std::string_view(json).substr(0, json.size() - 1)) ||
             tools::escaped(json, json.size()).size() != json.size() + 1)  // only the line end
      problem = "a JSON report line that is not one valid object: " + tools::escaped(json);
  }
  void count(Severity severity, std::size_t n) {
    if (severity == Severity::error) errors += n;
    if (severity == Severity::warning) warnings += n;
  }
  void diagnostic(const check::Diagnostic& d) override {
    count(d.severity, 1);
    // The file name holds an ESC byte, so a report that wrote the name unescaped would fail in
    // lines() whatever the input.
    lines(check::textLine("f\x1B.ini", d), check::jsonLine("f\x1B.ini", d));
  }
  void repeats(const check::Repeats& r) override {
    // One report of repeats stands for r.count diagnostics, so all of them are added; adding 1
    // would leave the sums short of the summary.
    count(r.severity, r.count);
    lines(check::textLine("f\x1B.ini", r), check::jsonLine("f\x1B.ini", r));
  }
  void summary(const check::Summary& s) override {
    totals = s;
    lines(check::textLine("f\x1B.ini", s), check::jsonLine("f\x1B.ini", s));
  }
};

}  // namespace

bool isJsonValue(std::string_view line) { return JsonReader(line).whole(); }

std::optional<std::string> checkCheckerInput(std::string_view text) {
  Both both;
  check::checkText(text, both);
  if (both.problem) return both.problem;
  if (both.errors != both.totals.errors || both.warnings != both.totals.warnings)
    return "the summary counts " + std::to_string(both.totals.errors) + " errors and " +
           std::to_string(both.totals.warnings) + " warnings; the report has " +
           std::to_string(both.errors) + " and " + std::to_string(both.warnings);
  return std::nullopt;
}

}  // namespace corvantide::fuzz
