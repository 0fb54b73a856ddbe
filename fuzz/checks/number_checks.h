#pragma once
// Each number reading of argument conversion (and the catalogue's hash text reading), checked
// against the C library's own conversion of the same text in the C locale.
//
// What is compared, for a text t (given to the C function with a NUL after it; a NUL inside t
// ends both readings alike, since a NUL is neither white space, sign nor digit):
// - readSignedDecimal(t) and strtol(t, &end, 10): no characters consumed -> invalid; ERANGE or a
//   value outside -2147483648..2147483647 -> out of range; otherwise ok with the same value.
// - readUnsignedDecimal(t) and strtoull(t, &end, 10): no characters consumed -> invalid; ERANGE
//   or a magnitude (the value, negated back when t's first non-space character is "-") above
//   4294967295 -> out of range; otherwise ok with the low 32 bits of the C result (a "-"
//   negates modulo 2^32). The reading's limit is 32 bits, the C function's 64.
// - readHexLiteral(t): t must begin with exactly "0x" or "0X" (no white space, no sign), else
//   invalid whatever strtoull says. Then strtoull(t, &end, 16): fewer than 3 characters consumed
//   (the C function takes only the "0" when no hex digit follows the prefix) -> invalid; ERANGE
//   or a value above 0xFFFFFFFF -> out of range; otherwise ok with the same value.
// - readHashText(t) and strtoull(t, &end, 16): no characters consumed -> no digits; ERANGE -> out
//   of range; otherwise ok with the same 64-bit value ("-" negates modulo 2^64 in both).
// - readFloat(t) and strtof(t, &end): no characters consumed -> invalid; ERANGE with a result of
//   zero (underflow to zero) or infinity (overflow) -> out of range; otherwise ok (ERANGE with a
//   subnormal or rounded-up result included: the reading accepts subnormals) with the same bit
//   pattern, except that for a NaN only NaN-ness and the sign are compared, not the payload.
#include <optional>
#include <string>
#include <string_view>

namespace corvantide::fuzz {

// Each returns a description of the difference, or nothing when the readings agree.
std::optional<std::string> checkSignedDecimal(std::string_view text);
std::optional<std::string> checkUnsignedDecimal(std::string_view text);
std::optional<std::string> checkHexLiteral(std::string_view text);
std::optional<std::string> checkHashText(std::string_view text);
std::optional<std::string> checkFloat(std::string_view text);

// All five on one text.
std::optional<std::string> checkAllReadings(std::string_view text);

}  // namespace corvantide::fuzz
