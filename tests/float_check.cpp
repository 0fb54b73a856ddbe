// FLOAT argument conversion, checked by one table on every platform the plugin is built for.
//
// The reading rests on the C++ library's std::from_chars, whose float parsing differs between
// library builds (the MinGW-w64 libstdc++ of the shipped DLL is not the one of the Linux tests).
// This program has no test framework, so the very same table runs natively and, cross-built,
// under Wine; both runs must agree with it. The expected bit patterns come from float literals,
// which the compiler rounds itself, independently of the library under test.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "exec/conversion.h"

namespace {

using corvantide::convertArgument;
using corvantide::ParamType;

constexpr std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

struct Case {
  const char* text;
  std::uint32_t slot;  // expected low 32 bits, when `error` is empty
  const char* error;   // expected error text, or ""
};

constexpr Case cases[] = {
    // Decimal, with the rest of the text ignored after the number.
    {"100", 0x42C80000, ""},
    {"-0.5", 0xBF000000, ""},
    {"2.", bits(2.0f), ""},
    {".5", bits(0.5f), ""},
    {"1e3", bits(1000.0f), ""},
    {"1E+2x", bits(100.0f), ""},
    {"1e", bits(1.0f), ""},
    {"100abc", bits(100.0f), ""},
    {"  +2.5", bits(2.5f), ""},
    {"1,5", bits(1.0f), ""},
    // Rounding to the nearest float.
    {"0.1", bits(0.1f), ""},
    {"16777217", bits(16777216.0f), ""},
    {"16777219", bits(16777220.0f), ""},
    {"3.4028235e38", bits(std::numeric_limits<float>::max()), ""},
    {"3.40282356e38", bits(std::numeric_limits<float>::max()), ""},  // rounds down to max
    {"1.17549435e-38", bits(std::numeric_limits<float>::min()), ""},
    // Subnormals are accepted; zero is not an underflow.
    {"1e-40", 0x000116C2, ""},
    {"1.4e-45", bits(std::numeric_limits<float>::denorm_min()), ""},
    {"0e-999", 0, ""},
    {"-0", 0x80000000, ""},
    // Hexadecimal floats.
    {"0x1p4", bits(16.0f), ""},
    {"0X.8", bits(0.5f), ""},
    {"-0x1.8P1", bits(-3.0f), ""},
    {"0x1.fffffep127", bits(std::numeric_limits<float>::max()), ""},
    {"0x1p-149", bits(std::numeric_limits<float>::denorm_min()), ""},
    {"0x1p-127", 0x00400000, ""},
    {"0x", 0, ""},
    {"0xg", 0, ""},
    // Hexadecimal digits past a float's 24 bits round to the nearest, ties to even: halfway
    // rounds down to an even last bit and up from an odd one, and any digit that is not zero
    // after the halfway bit, however far, rounds up.
    {"0x1.000001p0", bits(1.0f), ""},
    {"0x1.000003p0", 0x3F800002, ""},
    {"0x1.0000010000000000000000001p0", 0x3F800001, ""},
    {"0x1.0000017p0", 0x3F800001, ""},
    {"0x1.ffffffp0", bits(2.0f), ""},  // the carry reaches the exponent
    {"0x000000000000000000001p0", bits(1.0f), ""},
    {"0x0.0000000000000000000000000000000000000001p160", bits(1.0f), ""},
    {"0x100000000000000000000p-80", bits(1.0f), ""},
    // Below the normal floats: fewer bits, the same rounding; 2^-126 reached by rounding up.
    {"0x1.8p-149", 0x00000002, ""},
    {"0x1.000001p-150", bits(std::numeric_limits<float>::denorm_min()), ""},
    {"0x1.fffffep-127", 0x00800000, ""},
    {"0x1p-126", 0x00800000, ""},
    // An exponent needs its digits right after its one optional sign; otherwise the number ends
    // before the "p" or "e" (libstdc++'s from_chars alone reads "0x1p+-149" as 2^-149).
    {"0x1p+-149", bits(1.0f), ""},
    {"0x1.8p+", bits(1.5f), ""},
    {"1e+-5", bits(1.0f), ""},
    // Infinity.
    {"inf", 0x7F800000, ""},
    {"-Infinity", 0xFF800000, ""},
    {"INFINITE", 0x7F800000, ""},
    // Out of range: too large, or a non-zero value that would become zero.
    {"1e39", 0, "stof argument out of range"},
    {"-1e39", 0, "stof argument out of range"},
    {"3.4028236e38", 0, "stof argument out of range"},
    {"1e-50", 0, "stof argument out of range"},
    {"0x1p200", 0, "stof argument out of range"},
    {"0x1.ffffffp127", 0, "stof argument out of range"},
    {"0x1p-150", 0, "stof argument out of range"},
    {"0x1p-999999999999999999999", 0, "stof argument out of range"},
    {"0x1p+999999999999999999999", 0, "stof argument out of range"},
    // Not a number at all.
    {"abc", 0, "invalid stof argument"},
    {"", 0, "invalid stof argument"},
    {".", 0, "invalid stof argument"},
    {"-", 0, "invalid stof argument"},
    {"--1", 0, "invalid stof argument"},
    {"+-1", 0, "invalid stof argument"},
};

}  // namespace

int main() {
  int passed = 0;
  int failed = 0;
  const corvantide::PlayerContext context{};
  for (const auto& c : cases) {
    const auto result = convertArgument(c.text, ParamType::FLOAT, context);
    const char* error = result.error ? result.error->what() : "";
    const auto slot = static_cast<std::uint32_t>(result.slot);
    const bool ok = std::strcmp(error, c.error) == 0 && (*c.error != '\0' || slot == c.slot) &&
                    result.slot >> 32 == 0;
    (ok ? passed : failed) += 1;
    if (!ok)
      std::printf("FAIL \"%s\": got 0x%08X \"%s\", want 0x%08X \"%s\"\n", c.text,
                  static_cast<unsigned>(slot), error, static_cast<unsigned>(c.slot), c.error);
  }
  // NaN: any quiet NaN will do; the payload is the library's.
  for (const char* text : {"nan", "-NaN", "nan(123)"}) {
    const auto result = convertArgument(text, ParamType::FLOAT, context);
    const bool ok =
        !result.error && std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(result.slot)));
    (ok ? passed : failed) += 1;
    if (!ok) std::printf("FAIL \"%s\": not read as a NaN\n", text);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
