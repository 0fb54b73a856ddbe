#pragma once
// What no message to a player may show: the names of the C++ library and its functions (the
// plugin's conversion error texts among them), a key's code in hexadecimal where the key's name
// says it, and "byte-order mark" for a file Notepad saved "with BOM".
#include <cstddef>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace corvantide::test {

// The implementation word in one line, or nothing.
inline std::string implementationWordIn(const std::string& line) {
  static constexpr std::string_view libraryNames[] = {"stoi",
                                                      "stol",
                                                      "stoll",
                                                      "stoul",
                                                      "stoull",
                                                      "stof",
                                                      "stod",
                                                      "stold",
                                                      "strtol",
                                                      "strtoll",
                                                      "strtoul",
                                                      "strtoull",
                                                      "strtof",
                                                      "strtod",
                                                      "atoi",
                                                      "atof",
                                                      "from_chars",
                                                      "to_chars",
                                                      "errc",
                                                      "out_of_range",
                                                      "bad_alloc",
                                                      "runtime_error",
                                                      "nullptr",
                                                      "size_t",
                                                      "int32_t",
                                                      "uint32_t",
                                                      "uint64_t",
                                                      "string_view",
                                                      "VkKeyScanA",
                                                      "GetTickCount",
                                                      "GetAsyncKeyState",
                                                      "GetFileAttributesA",
                                                      "invalid_argument"};
  const auto isWordChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  // Whole words only: "stoic" is no "stoi".
  for (std::size_t start = 0; start < line.size();) {
    while (start < line.size() && !isWordChar(line[start])) ++start;
    auto end = start;
    while (end < line.size() && isWordChar(line[end])) ++end;
    const auto word = std::string_view(line).substr(start, end - start);
    for (const auto name : libraryNames)
      if (word == name) return std::string(word);
    start = end;
  }
  for (const std::string_view piece : {"std::", "what()", "yte-order mark"})
    if (line.find(piece) != std::string::npos) return std::string(piece);
  // A key's code beside or instead of its name: "F5 (0x74)", "K key (0x4B)", "key is 0xFF".
  // (Searched only in lines that can hold one: the traces are long, the search is not cheap.)
  static const std::regex beside(
      R"((^|[^A-Za-z0-9_])(F[1-9]|F1[0-2]|[A-Z0-9]) \(0x[0-9A-Fa-f]{2}\b)");
  static const std::regex instead(R"([Kk]ey.{0,40}\b0x[0-9A-Fa-f]{1,2}\b)");
  std::smatch match;
  if (line.find(" (0x") != std::string::npos && std::regex_search(line, match, beside))
    return match.str();
  if (line.find("ey") != std::string::npos && line.find("0x") != std::string::npos &&
      std::regex_search(line, match, instead))
    return match.str();
  return {};
}

// The implementation words in `text`, each with the line it stands in; none for a clean text.
inline std::vector<std::string> implementationWordsIn(std::string_view text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    if (auto word = implementationWordIn(line); !word.empty())
      found.push_back(word + "  in: " + line);
    start = end + 1;
  }
  return found;
}

}  // namespace corvantide::test
