#include "exec/conversion.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <system_error>

#include "fast_float/fast_float.h"
#include "natives/text.h"

namespace corvantide {

const char* ConversionError::what() const {
  static constexpr const char* texts[3][2] = {
      {"invalid stoi argument", "stoi argument out of range"},
      {"invalid stoul argument", "stoul argument out of range"},
      {"invalid stof argument", "stof argument out of range"},
  };
  // The value after "&" is read by the same readings; its texts say where it failed.
  static constexpr const char* outValueTexts[3][2] = {
      {"invalid whole number after &", "whole number after & out of range"},
      {"invalid number after &", "number after & out of range"},
      {"invalid decimal number after &", "decimal number after & out of range"},
  };
  const int row = static_cast<int>(reading);
  const int range = status == ReadStatus::outOfRange ? 1 : 0;
  switch (place) {
    case ErrorPlace::outValue: return outValueTexts[row][range];
    case ErrorPlace::outTakesNoValue: return "this pointer takes & alone, with no value after it";
    case ErrorPlace::outTooMany: return "more & arguments in one call than the plugin has cells";
    case ErrorPlace::argument:
    default: return texts[row][range];
  }
}

namespace {

// Reads white space, an optional sign and decimal digits; the magnitude saturates just above
// `limit` so any overflow is seen without wider arithmetic.
struct DecimalPrefix {
  bool digits = false;
  bool negative = false;
  std::uint64_t magnitude = 0;
  std::size_t end = 0;  // the first character not read
};
inline DecimalPrefix readDecimalPrefix(std::string_view text, std::uint64_t limit) {
  DecimalPrefix result;
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    result.digits = true;
    if (result.magnitude <= limit)
      result.magnitude = result.magnitude * 10 + static_cast<unsigned>(text[i] - '0');
  }
  result.end = i;
  return result;
}

bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest start of [first, last) that is a number of the float reading's grammar:
// digits with at most one "." and at least one digit, then an optional exponent ("e" for decimal,
// "p" for hexadecimal, either case) of an optional sign and decimal digits. 0 when there is none.
// The exponent is checked here rather than left to from_chars, which (libstdc++ 12, hex format)
// also takes "p+-149" for an exponent.
std::size_t floatNumberLength(const char* first, const char* last, bool hex) {
  const auto n = static_cast<std::size_t>(last - first);
  const auto isDigit = hex ? isHexDigit : isDecimalDigit;
  std::size_t i = 0;
  bool digits = false;
  for (; i < n && isDigit(first[i]); ++i) digits = true;
  if (i < n && first[i] == '.')
    for (++i; i < n && isDigit(first[i]); ++i) digits = true;
  if (!digits) return 0;
  const char exponent = hex ? 'p' : 'e';
  if (i < n && asciiLower(first[i]) == exponent) {
    std::size_t j = i + 1;
    if (j < n && (first[j] == '+' || first[j] == '-')) ++j;
    if (j < n && isDecimalDigit(first[j])) {
      for (; j < n && isDecimalDigit(first[j]); ++j) {
      }
      i = j;  // a letter without digits after it is not an exponent: the number ends before it
    }
  }
  return i;
}

// The readers, defined here so that the conversion below can inline them; the public names
// forward to them.
inline NumberRead<std::int32_t> readSignedDecimalInline(std::string_view text) {
  const auto prefix = readDecimalPrefix(text, 2147483648ULL);
  if (!prefix.digits) return {0, ReadStatus::invalid};
  if (prefix.magnitude > (prefix.negative ? 2147483648ULL : 2147483647ULL))
    return {0, ReadStatus::outOfRange};
  const auto magnitude = static_cast<std::int64_t>(prefix.magnitude);
  return {static_cast<std::int32_t>(prefix.negative ? -magnitude : magnitude), ReadStatus::ok};
}

inline NumberRead<std::uint32_t> readUnsignedDecimalInline(std::string_view text) {
  const auto prefix = readDecimalPrefix(text, 0xFFFFFFFFULL);
  if (!prefix.digits) return {0, ReadStatus::invalid};
  if (prefix.magnitude > 0xFFFFFFFFULL) return {0, ReadStatus::outOfRange};
  const auto value = static_cast<std::uint32_t>(prefix.magnitude);
  return {prefix.negative ? 0U - value : value, ReadStatus::ok};
}

inline NumberRead<std::uint32_t> readHexLiteralInline(std::string_view text) {
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return {0, ReadStatus::invalid};
  std::uint64_t value = 0;
  std::size_t i = 2;
  for (; i < text.size() && isHexDigit(text[i]); ++i) {
    if (value <= 0xFFFFFFFFULL) value = value * 16 + static_cast<unsigned>(hexDigitValue(text[i]));
  }
  if (i == 2) return {0, ReadStatus::invalid};
  if (value > 0xFFFFFFFFULL) return {0, ReadStatus::outOfRange};
  return {static_cast<std::uint32_t>(value), ReadStatus::ok};
}

// Plain decimals of up to seven digits and no exponent ("100", "-0.5", "13.8"): the digits are an
// exact float and so is the power of ten, so one division rounds once, to the nearest float, as a
// general conversion would. Returns false for anything else. Needs float arithmetic done in
// float, which is what FLT_EVAL_METHOD 0 promises.
bool readShortDecimal(const char* first, const char* last, float& value) {
  if constexpr (FLT_EVAL_METHOD != 0) {
    return false;
  } else {
    constexpr float powersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    std::uint32_t digits = 0;
    int count = 0;
    int fractionCount = 0;
    bool point = false;
    for (; first != last; ++first) {
      const char c = *first;
      if (c >= '0' && c <= '9') {
        if (++count > 7) return false;
        digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
        fractionCount += point ? 1 : 0;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        if (c == 'e' || c == 'E') return false;  // maybe an exponent
        break;
      }
    }
    if (count == 0) return false;
    value = static_cast<float>(digits) / powersOfTen[fractionCount];
    return true;
  }
}

// A hexadecimal number of the float reading's grammar (floatNumberLength, without its "0x"),
// rounded to the nearest float, ties to even, as strtof does. Written here because a decimal
// reader is all the one float reader of every build offers. Sets `value` (positive) and returns
// ok, or outOfRange for a number too large for a float or so small that it rounds to zero.
ReadStatus readHexFloat(const char* first, const char* last, float& value) {
  // The first 60 bits of the digits, and whether any digit after them is not zero.
  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;  // of two, for the last digit kept
  bool sticky = false;
  bool point = false;
  const char* p = first;
  for (; p != last && (*p == '.' || isHexDigit(*p)); ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    const auto digit = static_cast<std::uint64_t>(hexDigitValue(*p));
    if ((mantissa >> 56) == 0) {
      mantissa = mantissa * 16 + digit;
      if (point) exponent -= 4;
    } else {
      sticky = sticky || digit != 0;
      if (!point) exponent += 4;
    }
  }
  if (p != last) {  // "p", an optional sign and decimal digits: the grammar measured them
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::int64_t written = 0;
    // Capped far beyond what any float and any line's digits can move, so that the verdict stays
    // the same and the sum cannot overflow.
    for (; p != last; ++p)
      if (written < 1'000'000'000'000'000) written = written * 10 + (*p - '0');
    exponent += negative ? -written : written;
  }
  if (mantissa == 0) {
    value = 0;
    return ReadStatus::ok;
  }
  // The value is mantissa * 2^exponent; its highest bit is 2^top.
  const int highest = 63 - std::countl_zero(mantissa);
  const std::int64_t top = highest + exponent;
  if (top > 127) return ReadStatus::outOfRange;
  // Bits a float keeps of it: 24 for a normal number, fewer below 2^-126.
  const std::int64_t keep = top >= -126 ? 24 : top + 150;
  if (keep < 0) return ReadStatus::outOfRange;
  std::uint64_t kept = 0;
  const std::int64_t shift = highest + 1 - keep;
  if (shift <= 0) {
    kept = mantissa << -shift;  // exact: no digit was dropped for so short a number
  } else {
    const std::uint64_t rest =
        shift >= 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
    kept = shift >= 64 ? 0 : mantissa >> shift;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  }
  std::uint32_t bits = 0;
  if (top >= -126) {
    std::int64_t biased = top + 127;
    if (kept == (std::uint64_t{1} << 24)) {  // rounded up to the next power of two
      kept >>= 1;
      ++biased;
    }
    if (biased > 254) return ReadStatus::outOfRange;
    bits = static_cast<std::uint32_t>(biased) << 23 | static_cast<std::uint32_t>(kept & 0x7FFFFF);
  } else {
    if (kept == 0) return ReadStatus::outOfRange;  // rounded to zero
    bits = static_cast<std::uint32_t>(kept);       // 2^23 here is the smallest normal number
  }
  value = std::bit_cast<float>(bits);
  return ReadStatus::ok;
}

// Whether the digits before a decimal number's exponent hold one that is not zero.
bool hasNonZeroDigit(const char* first, const char* last) {
  for (; first != last && *first != 'e' && *first != 'E'; ++first)
    if (*first >= '1' && *first <= '9') return true;
  return false;
}

inline NumberRead<float> readFloatInline(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  float value = 0;
  // "0x" opens a hexadecimal number only if a digit follows (possibly after the point);
  // otherwise the "0" alone is read.
  const bool hex =
      last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
      (isHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && isHexDigit(first[3])));
  if (hex) {
    const auto length = floatNumberLength(first + 2, last, true);
    const auto status = readHexFloat(first + 2, first + 2 + length, value);
    if (status != ReadStatus::ok) return {0, status};
    return {negative ? -value : value, ReadStatus::ok};
  }
  if (first != last && (*first == '+' || *first == '-'))
    return {0, ReadStatus::invalid};  // a second sign
  if (readShortDecimal(first, last, value)) return {negative ? -value : value, ReadStatus::ok};
  if (const auto length = floatNumberLength(first, last, false); length > 0) {
    // The decimal reader rounds to the nearest float; it reports no range, so a finite number
    // that became infinite overflowed, and one with a digit that is not zero that became zero
    // underflowed (subnormal numbers are fine).
    const auto parsed = fast_float::from_chars(first, first + length, value);
    if (parsed.ec != std::errc{}) return {0, ReadStatus::invalid};
    if (value == std::numeric_limits<float>::infinity() ||
        (value == 0 && hasNonZeroDigit(first, first + length)))
      return {0, ReadStatus::outOfRange};
    return {negative ? -value : value, ReadStatus::ok};
  }
  const auto parsed = fast_float::from_chars(first, last, value);  // inf, infinity, nan, nan(...)
  if (parsed.ec != std::errc{}) return {0, ReadStatus::invalid};
  return {negative ? -value : value, ReadStatus::ok};
}

inline std::uint32_t nameHashInline(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) {
    if (c == '\0') break;
    c = asciiLower(c);
    h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

// The one conversion body. Sets `slot` and returns true, or sets `error` and returns false.
bool convert(std::string_view text, ParamType type, ArgumentSlot& slot) {
  const auto fromRead = [&](auto read, NumberReading reading) {
    if (read.status != ReadStatus::ok) {
      slot.error = ConversionError{reading, read.status};
      return false;
    }
    slot.value = static_cast<std::uint32_t>(read.value);
    return true;
  };
  const auto from = [&](SlotSource source) {
    slot.source = source;
    return true;
  };
  switch (type) {
    case ParamType::PED: return from(SlotSource::ped);
    case ParamType::PLAYER: return from(SlotSource::player);
    case ParamType::VEHICLE: return from(SlotSource::vehicle);
    case ParamType::ENTITY:
      if (const auto source = contextSourceOf(text)) return from(*source);
      return fromRead(readUnsignedDecimalInline(text), NumberReading::unsignedInteger);
    case ParamType::BOOL:
      if (const auto word = boolWordValue(text)) return slot.value = *word ? 1 : 0, true;
      return fromRead(readSignedDecimalInline(text), NumberReading::signedInteger);
    case ParamType::FLOAT: {
      const auto read = readFloatInline(text);
      if (read.status != ReadStatus::ok) {
        slot.error = ConversionError{NumberReading::floatingPoint, read.status};
        return false;
      }
      slot.value = std::bit_cast<std::uint32_t>(read.value);
      return true;
    }
    case ParamType::HASH:
      if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return fromRead(readHexLiteralInline(text), NumberReading::unsignedInteger);
      slot.value = nameHashInline(text);
      return true;
    case ParamType::CHAR:  // text is copied, never converted to a number
    case ParamType::INT:
    default: return fromRead(readSignedDecimalInline(text), NumberReading::signedInteger);
  }
}

}  // namespace

NumberRead<std::int32_t> readSignedDecimal(std::string_view text) {
  return readSignedDecimalInline(text);
}
NumberRead<std::uint32_t> readUnsignedDecimal(std::string_view text) {
  return readUnsignedDecimalInline(text);
}
NumberRead<std::uint32_t> readHexLiteral(std::string_view text) {
  return readHexLiteralInline(text);
}
std::size_t decimalReadLength(std::string_view text) {
  const auto prefix = readDecimalPrefix(text, 0);
  return prefix.digits ? prefix.end : 0;
}
NumberRead<float> readFloat(std::string_view text) { return readFloatInline(text); }
std::uint32_t nameHash(std::string_view text) { return nameHashInline(text); }

ArgumentSlot convertArgument(std::string_view text, ParamType type) {
  ArgumentSlot slot;
  convert(text, type, slot);
  return slot;
}

SlotConversion convertArgument(std::string_view text, ParamType type,
                               const PlayerContext& context) {
  const auto converted = convertArgument(text, type);
  if (converted.error) return {0, converted.error};
  return {slotFor(converted.source, converted.value, context), std::nullopt};
}

}  // namespace corvantide
