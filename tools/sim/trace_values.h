#pragma once
// How the trace writes the values it shows: numbers, hashes, keys, buttons, the arguments a native
// got by their parameter kinds, and what an out-argument's place held when its native was called.
#include <cstdint>
#include <string>
#include <string_view>

#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"

namespace corvantide::simtool {

// `value` in hexadecimal with at least `digits` digits, after "0x".
std::string hex(std::uint64_t value, int digits);

// User text in the trace (subtitles, argument texts) goes through the tools' one quoting: no byte
// of it can drive the terminal or break the JSON.
std::string jsonString(std::string_view text);
std::string readableText(std::string_view text);
// A text as written when it is printable ASCII, else quoted with escapes.
std::string plainOrQuoted(std::string_view text);

// The JSON name of what a pointer parameter points to ("float", "handle", ..., "other").
const char* pointeeName(Pointee pointee);
// A place's contents, compactly, by what its pointer points to: a float, a number, a hash, three
// floats (a Vector3 lays out each in 8 bytes), the text up to its NUL, or the first 8 bytes of a
// place of unknown layout. `json` writes it as a JSON value.
std::string placeContents(const std::string& place, Pointee pointee, bool json);

// The name of a virtual key ("F5", "K"), or its code when it has none.
std::string keyName(std::uint64_t vk);
// The letter of the pad button with host control id `control`, or "?".
std::string buttonOfControl(std::uint64_t control);

// A pushed argument as the parameter kind `type` reads it: a number, a decimal, a text, a hash,
// or a handle named by its kind ("ped 256").
std::string argumentText(const sim::HostOp& push, ParamType type);

}  // namespace corvantide::simtool
