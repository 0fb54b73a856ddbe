/*
 * Turns raw values into the text of the trace, plain or as JSON. Captured memory is decoded by
 * pointee kind and a pushed 64-bit argument by parameter kind; both fall back to hexadecimal when
 * the kind gives no better reading. The functions keep no state, so they can be called in any
 * order.
 */
#include "tools/sim/trace_values.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/fixed_natives.h"
#include "natives/call_sections.h"
#include "tools/common/quote.h"

namespace corvantide::simtool {

namespace {

// Copies the bytes out because they need not be aligned for T. A place too short for the value
// gives zero instead of a read past its end.
template <class T>
T placeAt(const std::string& place, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= place.size())
    std::memcpy(&value, place.data() + offset, sizeof value);
  return value;
}

// A float as a JSON value: a number, or a string for what JSON numbers cannot say.
std::string floatText(float value, bool json) {
  char buffer[32];
  // Nine significant digits tell any two floats apart: 0.1f comes out as 0.100000001.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  if (!json || std::isfinite(value)) return buffer;
  std::string text = "\"";
  text.append(buffer).append("\"");
  return text;
}

}  // namespace

// The digit count is a minimum: 255 with 4 digits gives 0x00FF, and a longer value is never cut to
// fit it. The buffer has room for 21 digits.
std::string hex(std::uint64_t value, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%0*" PRIX64, digits, value);
  return buffer;
}

std::string jsonString(std::string_view text) { return tools::jsonQuoted(text); }
std::string readableText(std::string_view text) { return tools::quoted(text); }

std::string plainOrQuoted(std::string_view text) {
  // A quote or backslash forces quoting, so plain text cannot be mistaken for the quoted form.
  // Bytes from 0x80 up fail the test whether char is signed or not. Empty text passes and stays
  // empty, without quotes.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  return plain ? std::string(text) : readableText(text);
}

const char* pointeeName(Pointee pointee) {
  switch (pointee) {
    case Pointee::floatValue: return "float";
    case Pointee::boolValue: return "bool";
    case Pointee::hashValue: return "hash";
    case Pointee::handle: return "handle";
    case Pointee::vector3: return "vector3";
    case Pointee::text: return "text";
    case Pointee::none:
    case Pointee::other: break;
  }
  return "other";
}

std::string placeContents(const std::string& place, Pointee pointee, bool json) {
  switch (pointee) {
    case Pointee::floatValue: return floatText(placeAt<float>(place, 0), json);
    // Read as a whole 32-bit number, so a place holding 2 shows 2 rather than 1.
    case Pointee::boolValue: return std::to_string(placeAt<std::int32_t>(place, 0));
    case Pointee::handle: return std::to_string(placeAt<std::uint32_t>(place, 0));
    case Pointee::hashValue: {
      const auto text = hex(placeAt<std::uint32_t>(place, 0), 8);
      return json ? "\"" + text + "\"" : text;
    }
    case Pointee::vector3: {
      std::string text = json ? "[" : "";
      text.append(floatText(placeAt<float>(place, 0), json)).append(", ");
      text.append(floatText(placeAt<float>(place, 8), json)).append(", ");
      text.append(floatText(placeAt<float>(place, 16), json));
      if (json) text.append("]");
      return text;
    }
    case Pointee::text: {
      const std::string_view bytes(place);
      // Without a NUL, find returns npos and the whole place is taken.
      const auto text = bytes.substr(0, bytes.find('\0'));
      return json ? jsonString(text) : readableText(text);
    }
    case Pointee::none:
    case Pointee::other: break;
  }
  // A place under 8 bytes shows as all zeros here, because placeAt does not read part of a value.
  const auto text = hex(placeAt<std::uint64_t>(place, 0), 16);
  return json ? "\"" + text + "\"" : text;
}

std::string keyName(std::uint64_t vk) {
  // The range check comes before the narrowing cast, which would otherwise turn 0x100000041 into
  // 0x41 and name the wrong key.
  const auto name = vk <= 0xFF ? keyCodeName(static_cast<std::uint32_t>(vk)) : std::string();
  return name.empty() ? hex(vk, 2) : name;
}

std::string buttonOfControl(std::uint64_t control) {
  for (const auto button : allButtons)
    if (static_cast<std::uint64_t>(padControlIds[static_cast<std::size_t>(button)]) == control)
      return std::string(1, buttonLetter(button));
  return "?";
}

std::string argumentText(const sim::HostOp& push, ParamType type) {
  // The 32-bit kinds use only the low half of the slot: 0xFFFFFFFF reads as -1 for INT, and
  // 0x3F800000 as 1 for FLOAT.
  const auto low = static_cast<std::uint32_t>(push.value);
  switch (type) {
    case ParamType::INT:
    case ParamType::BOOL: return std::to_string(static_cast<std::int32_t>(low));
    case ParamType::FLOAT: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(std::bit_cast<float>(low)));
      return buffer;
    }
    // With no captured text the raw slot value is shown unpadded, so zero gives 0x0.
    case ParamType::CHAR: return push.hasText ? readableText(push.text) : hex(push.value, 0);
    case ParamType::HASH: return hex(low, 8);
    case ParamType::PED: return "ped " + std::to_string(low);
    case ParamType::PLAYER: return "player " + std::to_string(low);
    case ParamType::VEHICLE: return "vehicle " + std::to_string(low);
    case ParamType::ENTITY: return "entity " + std::to_string(low);
  }
  return hex(push.value, 0);
}

}  // namespace corvantide::simtool
