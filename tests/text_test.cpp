#include "natives/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/text.h"

namespace corvantide {
namespace {

TEST(TrimBlanks, RemovesOnlySpacesAndTabsAtBothEnds) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},           {" \t \t", ""},       {"  CEIL(float value)\t", "CEIL(float value)"},
      {"a b", "a b"},     {"\rx\r", "\rx\r"},  // CR is not a blank
      {"\vx\f", "\vx\f"}, {" \nx\n ", "\nx\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimBlanks(c.in), c.out) << '"' << c.in << '"';
}

TEST(TrimBlanks, KeepsItsPlaceInTheText) {
  const std::string_view text = "a, \t ,b";
  const auto blank = trimBlanks(text.substr(2, 3));  // " \t " before ",b"
  EXPECT_TRUE(blank.empty());
  EXPECT_EQ(blank.data(), text.data() + 5);  // the empty view at the end of the piece
  EXPECT_EQ(trimBlanks(text.substr(6)).data(), text.data() + 6);
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  forEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
  return out;
}

TEST(ForEachLine, TreatsCrLfAsOneLineEndAndKeepsLoneCr) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines(""), V{});
  EXPECT_EQ(lines("a"), V{"a"});
  EXPECT_EQ(lines("a\n"), V{"a"});
  EXPECT_EQ(lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(lines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(lines("a\rb\n"), V{"a\rb"});  // a lone CR is part of the line
  EXPECT_EQ(lines("a\r\r\n"), V{"a\r"});  // only the CR right before LF goes
  EXPECT_EQ(lines("a\r"), V{"a\r"});      // no LF: nothing is a line end
  EXPECT_EQ(lines(std::string_view("a\0b\n", 4)), V{std::string("a\0b", 3)});
}

TEST(ForEachCommaPiece, TrailingCommaGivesNoExtraPiece) {
  const auto pieces = [](std::string_view text) {
    std::vector<std::string> out;
    forEachCommaPiece(text, [&](std::string_view piece) { out.emplace_back(piece); });
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(pieces(""), V{});
  EXPECT_EQ(pieces(","), V{""});
  EXPECT_EQ(pieces("a,"), V{"a"});
  EXPECT_EQ(pieces("a,,b"), (V{"a", "", "b"}));
  EXPECT_EQ(pieces("a, "), (V{"a", " "}));
  EXPECT_EQ(pieces(" "), V{" "});
}

}  // namespace
}  // namespace corvantide
