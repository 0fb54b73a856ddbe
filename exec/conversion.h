#pragma once
// Argument conversion: one argument text becomes one 64-bit native argument slot, by the kind of
// its parameter.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/text.h"
#include "natives/catalogue.h"

namespace corvantide {

// The three number readings an argument text can fail in.
// (named by their error texts: stoi, stoul, stof).
enum class NumberReading : std::uint8_t { signedInteger, unsignedInteger, floatingPoint };
enum class ReadStatus : std::uint8_t { ok, invalid, outOfRange };

// Where a conversion failed: in a plain argument text, in the value after the "&" of an
// out-argument, or in the "&" form itself (a value where only "&" alone fits, or more "&"
// arguments in one call than there are cells).
enum class ErrorPlace : std::uint8_t { argument, outValue, outTakesNoValue, outTooMany };

struct ConversionError {
  NumberReading reading = NumberReading::signedInteger;
  ReadStatus status = ReadStatus::invalid;  // invalid or outOfRange
  ErrorPlace place = ErrorPlace::argument;
  // The error text, e.g. "invalid stoi argument" or "stof argument out of range".
  const char* what() const;
};

template <class T>
struct NumberRead {
  T value{};
  ReadStatus status = ReadStatus::invalid;
};

// Signed decimal: white space, optional sign, digits; the rest ignored; must fit 32 bits signed.
NumberRead<std::int32_t> readSignedDecimal(std::string_view text);
// Unsigned decimal: as above; magnitude at most 4294967295; "-" negates modulo 2^32.
NumberRead<std::uint32_t> readUnsignedDecimal(std::string_view text);
// Hexadecimal literal: "0x"/"0X", one or more hex digits, the rest ignored; at most 0xFFFFFFFF.
NumberRead<std::uint32_t> readHexLiteral(std::string_view text);
// How many characters of `text` the decimal readings (signed and unsigned) take: white space, a
// sign and digits. What follows them is ignored.
std::size_t decimalReadLength(std::string_view text);
// Floating point: decimal, hex float, inf/infinity, nan(...), to the nearest float; out of range
// when too large or when a non-zero value would become zero (subnormals are accepted).
NumberRead<float> readFloat(std::string_view text);

// Jenkins one-at-a-time hash of the text up to its first NUL, A to Z folded to lower case.
std::uint32_t nameHash(std::string_view text);

// The player's character, player handle and vehicle, fetched before each call that is made.
struct PlayerContext {
  std::uint32_t ped = 0;
  std::uint32_t player = 0;
  std::uint32_t vehicle = 0;
};

// What a non-text argument's slot (or an out-argument's cell) is made of. The context values are
// known only when the call is made; everything else is known from the text and the parameter kind
// alone.
enum class SlotSource : std::uint8_t { fixed, ped, player, vehicle };
struct ArgumentSlot {
  SlotSource source = SlotSource::fixed;
  std::uint64_t value = 0;  // the slot when `source` is fixed
  std::optional<ConversionError> error;
};

// The context a word names where a parameter takes a handle ("ped", "player", "vehicle", in any
// letter case), or nothing for every other text.
inline std::optional<SlotSource> contextSourceOf(std::string_view text) {
  if (equalsLowerCased(text, "ped")) return SlotSource::ped;
  if (equalsLowerCased(text, "player")) return SlotSource::player;
  if (equalsLowerCased(text, "vehicle")) return SlotSource::vehicle;
  return std::nullopt;
}

// The value a word gives a BOOL parameter ("true" or "false", in any letter case), or nothing
// for every other text (which is read as a number).
inline std::optional<bool> boolWordValue(std::string_view text) {
  if (equalsLowerCased(text, "true")) return true;
  if (equalsLowerCased(text, "false")) return false;
  return std::nullopt;
}

// The slots the sources give for one call: `value` when fixed, else the context value the source
// names. Indexed rather than switched: the executor asks for every argument it pushes, and lists
// mix the sources at random, which a jump mispredicts. Made once per call (the context values in
// the places their sources name), each argument then writes only its own value in front.
class CallSlots {
 public:
  explicit CallSlots(const PlayerContext& context)
      : values_{0, context.ped, context.player, context.vehicle} {}
  std::uint64_t operator()(SlotSource source, std::uint64_t value) {
    values_[0] = value;
    return values_[static_cast<std::size_t>(source)];
  }

 private:
  static_assert(static_cast<int>(SlotSource::fixed) == 0 &&
                static_cast<int>(SlotSource::ped) == 1 &&
                static_cast<int>(SlotSource::player) == 2 &&
                static_cast<int>(SlotSource::vehicle) == 3);
  std::uint64_t values_[4];
};

// The slot one source gives for a call.
inline std::uint64_t slotFor(SlotSource source, std::uint64_t value, const PlayerContext& context) {
  return CallSlots(context)(source, value);
}

// The conversion rule: a non-text argument to what its slot is made of, or the error when the
// text cannot be converted. `type` must not be CHAR (text needs a stable copy).
ArgumentSlot convertArgument(std::string_view text, ParamType type);

// The same rule with the context values filled in.
struct SlotConversion {
  std::uint64_t slot = 0;
  std::optional<ConversionError> error;
};
SlotConversion convertArgument(std::string_view text, ParamType type, const PlayerContext& context);

}  // namespace corvantide
