#pragma once
// A small check reporter for the Windows test programs, which run under Wine without GoogleTest:
// one line per failed check (and per passed one with --verbose), then "N passed, N failed".
#include <cstdio>
#include <string>

namespace corvantide::test {

class Checks {
 public:
  explicit Checks(bool verbose) : verbose_(verbose) {}

  bool expect(bool ok, const std::string& what, const std::string& detail = {}) {
    (ok ? passed_ : failed_) += 1;
    if (!ok || verbose_)
      std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
                  detail.c_str());
    return ok;
  }
  template <class T>
  bool expectEqual(const T& actual, const T& expected, const std::string& what) {
    return expect(
        actual == expected, what,
        actual == expected ? std::string{} : "got " + show(actual) + ", want " + show(expected));
  }

  // Prints the summary line; returns the process exit code.
  int finish() const {
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 && passed_ > 0 ? 0 : 1;
  }

 private:
  static std::string show(const std::string& value) { return '"' + value + '"'; }
  template <class T>
  static std::string show(const T& value) {
    if constexpr (requires { value.begin(); }) {
      std::string text = "[";
      for (const auto& item : value) text += (text.size() > 1 ? ", " : "") + show(item);
      return text + "]";
    } else {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
      return buffer;
    }
  }

  bool verbose_;
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace corvantide::test
