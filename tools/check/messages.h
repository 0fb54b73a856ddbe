#pragma once
// The checker's wording helpers, shared by its rules, its report and its command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "findings/words.h"

namespace corvantide::check {

// A user's text in quotes, as the plugin's own messages quote it (findings/words.h).
using corvantide::inQuotes;

// A value in hexadecimal with a 0x prefix and capital digits: "0x74" (findings/words.h).
inline std::string hex(std::uint64_t value) { return hexText(value); }

// "1 error", "2 errors": the count and the word for it.
std::string plural(std::size_t count, std::string_view one, std::string_view many);

// `text` with A to Z lower-cased (findings/words.h).
using corvantide::lowerCased;

// The name of a key code a key name can give ("F5", "K", "7"), or "no key" (findings/words.h).
using corvantide::keyLabel;

}  // namespace corvantide::check
