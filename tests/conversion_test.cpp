/*
 * Feeds tables of argument texts to the converter and compares each 64-bit slot, or each exact
 * error message, with the expected one. Most tests fill an array of rows and hand every row to one
 * helper, which converts the text with a fixed set of context values. The last test uses the form
 * of convertArgument without a context, which names the source of a ped, player or vehicle value
 * and leaves the slot to be filled later. The decimal readers and the name hash that conversion
 * depends on are also tested directly.
 */
#include "exec/conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using P = ParamType;
// The three values differ, so a row that picks up the wrong one fails.
constexpr PlayerContext context{0x100, 0x1, 0x200};  // ped, player, vehicle

// A row expects either a slot or an error. Rows with an error still fill in slot, as 0, but check
// does not compare it.
struct Expect {
  const char* text;
  P type;
  std::uint64_t slot;  // when error is empty
  const char* error;   // "" for success
};

// ASSERT_ macros leave only this function, so after a failed row the caller's loop still goes on
// to the next one.
void check(const Expect& c) {
  const auto result = convertArgument(c.text, c.type, context);
  // The trace names the row; without it, each failure in this helper would point at the same
  // source line and not tell which text caused it.
  SCOPED_TRACE(std::string("text \"") + c.text + "\" type " +
               std::to_string(static_cast<int>(c.type)));
  // Looks at the first character, so "" means success. The pointer itself must not be null.
  if (*c.error) {
    // This has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(result.error.has_value());
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(result.error->what(), c.error);
  } else {
    // The message after << is evaluated only when the assertion fails, that is, when there is an
    // error to dereference.
    ASSERT_FALSE(result.error.has_value()) << result.error->what();
    // All 64 bits count: a -1 widened with its sign would give a high half of ones and fail
    // against 0xFFFFFFFF.
    EXPECT_EQ(result.slot, c.slot);
  }
}

// The reading skips leading white space, takes one optional sign and stops at the first character
// that is no digit, so "0x10" gives the 0 before the "x". Only a text without a digit in that
// place is invalid. The range applies to the value and not to the length, so many leading zeros do
// no harm.
TEST(ConvertArgument, Int) {
  const Expect cases[] = {
      {"0", P::INT, 0, ""},
      {"42", P::INT, 42, ""},
      {"-1", P::INT, 0xFFFFFFFF, ""},  // 32-bit pattern, high half zero
      {"+7", P::INT, 7, ""},
      {" \v\f\r\n12", P::INT, 12, ""},
      {"12abc", P::INT, 12, ""},
      {"1.9", P::INT, 1, ""},
      {"0x10", P::INT, 0, ""},
      {"2147483647", P::INT, 0x7FFFFFFF, ""},
      {"-2147483648", P::INT, 0x80000000, ""},
      {"000000000000000000000000012", P::INT, 12, ""},
      {"2147483648", P::INT, 0, "stoi argument out of range"},
      {"-2147483649", P::INT, 0, "stoi argument out of range"},
      {"99999999999999999999999", P::INT, 0, "stoi argument out of range"},
      {"", P::INT, 0, "invalid stoi argument"},
      {"abc", P::INT, 0, "invalid stoi argument"},
      {"ped", P::INT, 0, "invalid stoi argument"},
      {"+", P::INT, 0, "invalid stoi argument"},
      {"- 1", P::INT, 0, "invalid stoi argument"},
      {"--1", P::INT, 0, "invalid stoi argument"},
  };
  for (const auto& c : cases) check(c);
}

// The length the decimal readings take is where they stop: what follows it changes nothing, and
// no text without a digit is read at all.
TEST(DecimalReadLength, IsWhereTheDecimalReadingsStop) {
  const struct {
    std::string_view text;
    // Counted from the start of the text, with blanks and sign included: " \t-5 " has two blanks,
    // a sign and one digit, which makes 4, and the blank at the end is left out. Digits past an
    // overflow still count, hence 20 for the twenty nines.
    std::size_t length;
  } cases[] = {
      {"12", 2},
      {"12abc", 2},
      {"1.9", 1},
      {"0x10", 1},
      {" \t-5 ", 4},
      {"+7", 2},
      {"", 0},
      {"abc", 0},
      {"+", 0},
      {"- 1", 0},
      {"99999999999999999999", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimalReadLength(c.text), c.length);
    const auto whole = readSignedDecimal(c.text);
    // A text without a digit has length 0, so here the empty text must give the same status and
    // value as "abc" or "- 1".
    const auto read = readSignedDecimal(c.text.substr(0, c.length));
    EXPECT_EQ(read.status, whole.status);
    EXPECT_EQ(read.value, whole.value);
    // The unsigned reader must stop at the same place, since one length serves both.
    EXPECT_EQ(readUnsignedDecimal(c.text.substr(0, c.length)).value,
              readUnsignedDecimal(c.text).value);
  }
}

// The words must match as a whole, in either case; any other text is read as an int, which is why
// the errors speak of stoi. So "2" stays 2 and is not reduced to 1. " true" fails because the word
// does not start the text and the int reading finds no digit after the blank.
TEST(ConvertArgument, Bool) {
  const Expect cases[] = {
      {"TRUE", P::BOOL, 1, ""},
      {"False", P::BOOL, 0, ""},
      {"true", P::BOOL, 1, ""},
      {"1", P::BOOL, 1, ""},
      {"0", P::BOOL, 0, ""},
      {"2", P::BOOL, 2, ""},
      {"-1", P::BOOL, 0xFFFFFFFF, ""},
      {"yes", P::BOOL, 0, "invalid stoi argument"},
      {"true1", P::BOOL, 0, "invalid stoi argument"},
      {" true", P::BOOL, 0, "invalid stoi argument"},
      {"3000000000", P::BOOL, 0, "stoi argument out of range"},
  };
  for (const auto& c : cases) check(c);
}

// A minus sign negates modulo 2^32, so "-4294967295" gives 4294967296 - 4294967295 = 1. The digits
// are held to 32 bits whatever the sign, so "-4294967296" is out of range and does not become 0.
TEST(ConvertArgument, EntityKeywordsAndUnsignedNumbers) {
  const Expect cases[] = {
      {"Player", P::ENTITY, 0x1, ""},
      {"PED", P::ENTITY, 0x100, ""},
      {"vehicle", P::ENTITY, 0x200, ""},
      {"12", P::ENTITY, 12, ""},
      {"-1", P::ENTITY, 0xFFFFFFFF, ""},
      {"4294967295", P::ENTITY, 0xFFFFFFFF, ""},
      {"-4294967295", P::ENTITY, 1, ""},
      {"4294967296", P::ENTITY, 0, "stoul argument out of range"},
      {"-4294967296", P::ENTITY, 0, "stoul argument out of range"},
      {"", P::ENTITY, 0, "invalid stoul argument"},
      {"peds", P::ENTITY, 0, "invalid stoul argument"},
      {"ped ", P::ENTITY, 0, "invalid stoul argument"},  // no trimming, no partial match
  };
  for (const auto& c : cases) check(c);
}

// Subnormal results are accepted, but a nonzero text too small for any float is out of range, just
// as one too large is. "0x" without a hexadecimal digit is read as the "0" alone. 16777217 is 2^24
// + 1, halfway between two floats, and goes to the even one, 16777216.
TEST(ConvertArgument, Float) {
  // The slot holds the float's bit pattern and not its number: 100 is 0x42C80000. Going through a
  // 32-bit unsigned value keeps the high half zero.
  const auto bits = [](float f) { return std::uint64_t{std::bit_cast<std::uint32_t>(f)}; };
  const Expect cases[] = {
      {"100", P::FLOAT, 0x42C80000, ""},
      {"-0.5", P::FLOAT, 0xBF000000, ""},
      {"2.", P::FLOAT, bits(2.0f), ""},
      {".5", P::FLOAT, bits(0.5f), ""},
      {"1e3", P::FLOAT, bits(1000.0f), ""},
      {"1E+2x", P::FLOAT, bits(100.0f), ""},
      {"1e", P::FLOAT, bits(1.0f), ""},
      {"100abc", P::FLOAT, bits(100.0f), ""},
      {"  +2.5", P::FLOAT, bits(2.5f), ""},
      {"0x1p4", P::FLOAT, bits(16.0f), ""},
      {"0X.8", P::FLOAT, bits(0.5f), ""},
      {"-0x1.8P1", P::FLOAT, bits(-3.0f), ""},
      {"0x", P::FLOAT, bits(0.0f), ""},
      {"0xg", P::FLOAT, bits(0.0f), ""},
      {"inf", P::FLOAT, 0x7F800000, ""},
      {"-Infinity", P::FLOAT, 0xFF800000, ""},
      {"INFINITE", P::FLOAT, 0x7F800000, ""},  // "inf", the rest ignored
      {"0.1", P::FLOAT, bits(0.1f), ""},
      {"16777217", P::FLOAT, bits(16777216.0f), ""},  // nearest float
      {"3.4028235e38", P::FLOAT, bits(std::numeric_limits<float>::max()), ""},
      {"1e-40", P::FLOAT, bits(1e-40f), ""},  // subnormal: accepted
      {"1.4e-45", P::FLOAT, bits(std::numeric_limits<float>::denorm_min()), ""},
      {"0e-999", P::FLOAT, 0, ""},  // zero is not an underflow
      {"1e39", P::FLOAT, 0, "stof argument out of range"},
      {"-1e39", P::FLOAT, 0, "stof argument out of range"},
      {"1e-50", P::FLOAT, 0, "stof argument out of range"},
      {"0x1p200", P::FLOAT, 0, "stof argument out of range"},
      {"abc", P::FLOAT, 0, "invalid stof argument"},
      {"", P::FLOAT, 0, "invalid stof argument"},
      {".", P::FLOAT, 0, "invalid stof argument"},
      {"-", P::FLOAT, 0, "invalid stof argument"},
      {"--1", P::FLOAT, 0, "invalid stof argument"},
      {"+-1", P::FLOAT, 0, "invalid stof argument"},
      {"1,5", P::FLOAT, bits(1.0f), ""},  // the decimal point is always "."
      // An exponent needs its digits right after its one optional sign; otherwise the number
      // ends before the "e" or "p" (found by fuzzing: "0x1p+-149" was read as 2^-149).
      {"0x1p+-149", P::FLOAT, bits(1.0f), ""},
      {"0x1p-+3", P::FLOAT, bits(1.0f), ""},
      {"0x1.8p+", P::FLOAT, bits(1.5f), ""},
      {"0x1P-3", P::FLOAT, bits(0.125f), ""},
      {"1e+-5", P::FLOAT, bits(1.0f), ""},
      {"2.5E-", P::FLOAT, bits(2.5f), ""},
      {"1e-+5", P::FLOAT, bits(1.0f), ""},
  };
  for (const auto& c : cases) check(c);
}

// Many bit patterns are NaN, so these texts cannot be rows with one expected slot.
TEST(ConvertArgument, FloatNotANumber) {
  for (const char* text : {"nan", "NaN", "nan(123)", "-nan", "nan("}) {
    const auto result = convertArgument(text, P::FLOAT, context);
    ASSERT_FALSE(result.error) << text;
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(result.slot)))) << text;
    // The cast in the line above drops the high half, so it needs a check of its own.
    EXPECT_EQ(result.slot >> 32, 0u) << text;
  }
}

// Only a text that begins with "0x" or "0X" is read as a number; others, "12" among them, are
// hashed as names. A prefix without a digit after it is an error and does not fall back to the
// name hash. Leading zeros do not count towards the 32-bit limit, but 0x100000000 is 2^32, one
// past it.
TEST(ConvertArgument, Hash) {
  const Expect cases[] = {
      {"0x4F8644AF", P::HASH, 0x4F8644AF, ""},
      {"0X10", P::HASH, 16, ""},
      {"0xFFFFFFFF", P::HASH, 0xFFFFFFFF, ""},
      {"0x1G", P::HASH, 1, ""},
      {"0x00000000000000000001", P::HASH, 1, ""},
      {"", P::HASH, 0, ""},
      {"12", P::HASH, nameHash("12"), ""},
      {"abc", P::HASH, 0xED131F5B, ""},
      {"ABC", P::HASH, 0xED131F5B, ""},
      {"ped", P::HASH, nameHash("ped"), ""},
      {"x0x10", P::HASH, nameHash("x0x10"), ""},
      {"0x", P::HASH, 0, "invalid stoul argument"},
      {"0xG", P::HASH, 0, "invalid stoul argument"},
      {"0x100000000", P::HASH, 0, "stoul argument out of range"},
  };
  for (const auto& c : cases) check(c);
}

// Texts that would fail as numbers raise no error here, and "player" given for a Ped still yields
// the ped, 0x100.
TEST(ConvertArgument, ContextKindsIgnoreTheText) {
  const Expect cases[] = {
      {"123", P::PED, 0x100, ""},    {"abc", P::PLAYER, 0x1, ""},     {"", P::VEHICLE, 0x200, ""},
      {"player", P::PED, 0x100, ""}, {"1e99", P::VEHICLE, 0x200, ""},
  };
  for (const auto& c : cases) check(c);
}

// "\xC4" and "\xE4" differ by 0x20, as an upper and a lower case letter do, so a fold that changed
// that bit without looking at the range would make them equal.
TEST(NameHash, JenkinsOneAtATimeWithAsciiCaseFold) {
  EXPECT_EQ(nameHash(""), 0u);
  EXPECT_EQ(nameHash("abc"), 0xED131F5Bu);
  EXPECT_EQ(nameHash("GADGET_PARACHUTE"), nameHash("gadget_parachute"));
  // Stops at the first NUL byte.
  EXPECT_EQ(nameHash(std::string_view("abc\0def", 7)), 0xED131F5Bu);
  // Bytes from 0x80 count as negative values; only A to Z are folded.
  EXPECT_NE(nameHash("\xC4"), nameHash("\xE4"));
  // The hash of one byte worked by hand. The state starts at 0, so adding -60 leaves 0xFFFFFFC4,
  // where an unsigned byte would leave 0xC4.
  std::uint32_t h = static_cast<std::uint32_t>(-60);  // 0xC4 as a signed byte
  // These two steps are done once for each byte.
  h += h << 10;
  h ^= h >> 6;
  // The last three steps are done once, after the final byte.
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  EXPECT_EQ(nameHash("\xC4"), h);
}

// The context values are left to the call: the conversion says which one a slot takes.
TEST(ConvertArgument, ContextArgumentsNameTheirSourceAndOthersAreFixed) {
  const struct {
    const char* text;
    ParamType type;
    SlotSource source;
    std::uint64_t value;
  } cases[] = {
      {"Player", P::ENTITY, SlotSource::player, 0},
      {"PED", P::ENTITY, SlotSource::ped, 0},
      {"vehicle", P::ENTITY, SlotSource::vehicle, 0},
      {"12", P::ENTITY, SlotSource::fixed, 12},
      {"123", P::PED, SlotSource::ped, 0},
      {"abc", P::PLAYER, SlotSource::player, 0},
      {"", P::VEHICLE, SlotSource::vehicle, 0},
      {"ped", P::HASH, SlotSource::fixed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Without a context a keyword has no slot value yet, so value stays 0 and source says what to
    // take at the call. A number is final at once and is marked fixed.
    const auto converted = convertArgument(c.text, c.type);
    EXPECT_FALSE(converted.error);
    EXPECT_EQ(converted.source, c.source);
    // The hash row's 0 in the table is not compared; the expected value is computed here.
    if (c.type == P::HASH)
      EXPECT_EQ(converted.value, nameHash("ped"));  // a keyword is only text for a hash
    else
      EXPECT_EQ(converted.value, c.value);
  }
  // A bad text is found without a context too, with the same message as in the table for entities.
  const auto failed = convertArgument("peds", P::ENTITY);
  ASSERT_TRUE(failed.error);
  EXPECT_STREQ(failed.error->what(), "invalid stoul argument");
}

}  // namespace
}  // namespace corvantide
