#pragma once
// The items of a load log's text: each message's first line ("Corvantide.ini:..."), with its
// indented detail lines joined after a line end. The tests that compare the log with the checker
// read it this way.
#include <sstream>
#include <string>
#include <vector>

namespace corvantide::test {

inline std::vector<std::string> logItemsOf(const std::string& log) {
  std::vector<std::string> items;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Corvantide.ini:"))
      items.push_back(line);
    else if (line.starts_with("    ") && !items.empty())
      items.back() += "\n" + line;
  }
  return items;
}

}  // namespace corvantide::test
