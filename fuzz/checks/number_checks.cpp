/*
 * Runs a number reading and the matching C library conversion on the same text and describes how
 * they differ. A check copies the text so that it ends in a NUL, clears errno, calls the C
 * function and turns its value, end pointer and errno into an Expected. That goes with the
 * reading's own result to compare, which returns nothing on agreement and a message otherwise.
 * checkHashText also compares where the two stopped, before it compares values.
 */
#include "fuzz/checks/number_checks.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "exec/conversion.h"
#include "natives/catalogue.h"

namespace corvantide::fuzz {

namespace {

// What the C function says the reading should give.
template <class T>
struct Expected {
  // checkHexLiteral relies on this default: a text without the prefix never reaches strtoull and
  // stays invalid.
  ReadStatus status = ReadStatus::invalid;
  T value{};
};

std::string quoted(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (const char c : text) {
    // A plain char may be signed, so byte 0xE9 could arrive as -23 and index before the digit
    // table; as unsigned it gives 14 and 9, written \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\')
      out << "\\x"
          << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
    else
      out << c;
  }
  out << '"';
  return out.str();
}

const char* statusName(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok: return "ok";
    case ReadStatus::invalid: return "invalid";
    case ReadStatus::outOfRange: return "out of range";
  }
  return "?";
}

// Values count only when both sides say ok; two equal failures agree whatever their value fields
// hold. The caller supplies same because floats need a different test than ==.
template <class T, class Same>
std::optional<std::string> compare(const char* reading, std::string_view text,
                                   const Expected<T>& expected, const NumberRead<T>& got,
                                   Same same) {
  if (expected.status == got.status &&
      (got.status != ReadStatus::ok || same(expected.value, got.value)))
    return std::nullopt;
  std::ostringstream out;
  out.precision(9);
  out << reading << " of " << quoted(text) << ": C library says " << statusName(expected.status);
  if (expected.status == ReadStatus::ok) out << " " << +expected.value;
  out << ", the reading says " << statusName(got.status);
  if (got.status == ReadStatus::ok) out << " " << +got.value;
  return out.str();
}

const auto equal = [](auto a, auto b) { return a == b; };

// True when the first character after C-locale white space is "-".
bool startsNegative(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  return *text == '-';
}

}  // namespace

std::optional<std::string> checkSignedDecimal(std::string_view text) {
  const std::string z(text);
  char* end = nullptr;
  // strtol never resets errno to 0, so an ERANGE left by an earlier input would be taken for this
  // one's.
  errno = 0;
  const long value = std::strtol(z.c_str(), &end, 10);
  Expected<std::int32_t> expected;
  // Both range tests are needed: where long has 64 bits, 2147483648 converts without ERANGE and
  // only the comparison rejects it; where long has 32 bits, only ERANGE does.
  if (end == z.c_str())
    expected.status = ReadStatus::invalid;
  else if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    expected.status = ReadStatus::outOfRange;
  else
    expected = {ReadStatus::ok, static_cast<std::int32_t>(value)};
  return compare("readSignedDecimal", text, expected, readSignedDecimal(text), equal);
}

std::optional<std::string> checkUnsignedDecimal(std::string_view text) {
  const std::string z(text);
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(z.c_str(), &end, 10);
  // Subtracting from 0 undoes the negation modulo 2^64. "-1" comes back as 18446744073709551615,
  // has magnitude 1 and is ok as 4294967295; "-4294967296" has magnitude 4294967296 and is out of
  // range.
  const unsigned long long magnitude = startsNegative(z.c_str()) ? 0 - value : value;
  Expected<std::uint32_t> expected;
  // The magnitude alone would not do: an overflowing "-" text returns 2^64 - 1, which the
  // subtraction turns into magnitude 1.
  if (end == z.c_str())
    expected.status = ReadStatus::invalid;
  else if (errno == ERANGE || magnitude > 0xFFFFFFFFULL)
    expected.status = ReadStatus::outOfRange;
  else
    expected = {ReadStatus::ok, static_cast<std::uint32_t>(value)};
  return compare("readUnsignedDecimal", text, expected, readUnsignedDecimal(text), equal);
}

std::optional<std::string> checkHexLiteral(std::string_view text) {
  const std::string z(text);
  Expected<std::uint32_t> expected;
  if (z.size() >= 2 && z[0] == '0' && (z[1] == 'x' || z[1] == 'X')) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(z.c_str(), &end, 16);
    if (end - z.c_str() < 3)
      expected.status = ReadStatus::invalid;
    else if (errno == ERANGE || value > 0xFFFFFFFFULL)
      expected.status = ReadStatus::outOfRange;
    else
      expected = {ReadStatus::ok, static_cast<std::uint32_t>(value)};
  }
  return compare("readHexLiteral", text, expected, readHexLiteral(text), equal);
}

std::optional<std::string> checkHashText(std::string_view text) {
  const std::string z(text);
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(z.c_str(), &end, 16);
  Expected<std::uint64_t> expected;
  if (end == z.c_str())
    expected.status = ReadStatus::invalid;
  else if (errno == ERANGE)
    expected.status = ReadStatus::outOfRange;
  else
    expected = {ReadStatus::ok, value};
  const auto read = readHashText(text);
  // Maps the hash status to the shared one so that compare can be used; anything but ok and
  // noDigits counts as out of range.
  NumberRead<std::uint64_t> got{read.value, read.status == HashTextStatus::ok ? ReadStatus::ok
                                            : read.status == HashTextStatus::noDigits
                                                ? ReadStatus::invalid
                                                : ReadStatus::outOfRange};
  // Where the reading stopped is what the checker shows as the ignored rest of a hash.
  if (read.status == HashTextStatus::ok && read.end != static_cast<std::size_t>(end - z.c_str()))
    return "readHashText(" + z + ") stops at " + std::to_string(read.end) + ", strtoull at " +
           std::to_string(end - z.c_str());
  return compare("readHashText", text, expected, got, equal);
}

std::optional<std::string> checkFloat(std::string_view text) {
  const std::string z(text);
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(z.c_str(), &end);
  Expected<float> expected;
  // A written "inf" stays ok because strtof returns infinity for it without ERANGE, while "1e39"
  // overflows to infinity with ERANGE and is out of range.
  if (end == z.c_str())
    expected.status = ReadStatus::invalid;
  else if (errno == ERANGE && (value == 0 || std::isinf(value)))
    expected.status = ReadStatus::outOfRange;
  else
    expected = {ReadStatus::ok, value};
  const auto same = [](float a, float b) {
    if (std::isnan(a) || std::isnan(b))
      return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    // Under == a lost sign of zero would go unnoticed: 0.0 is 0x00000000 and -0.0 is 0x80000000.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  return compare("readFloat", text, expected, readFloat(text), same);
}

// Stops at the first difference, so the later readings are not tried on that text.
std::optional<std::string> checkAllReadings(std::string_view text) {
  for (const auto check :
       {checkSignedDecimal, checkUnsignedDecimal, checkHexLiteral, checkHashText, checkFloat})
    if (auto problem = check(text)) return problem;
  return std::nullopt;
}

}  // namespace corvantide::fuzz
