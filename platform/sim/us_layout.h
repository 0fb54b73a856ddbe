#pragma once
// The US keyboard layout as the simulated hosts answer VkKeyScanA: a letter's key (capitals with
// shift), a digit's key, and -1 for every other character. The simulated host and the page's
// binding both answer one-letter key names with it.
#include <cstdint>

namespace corvantide::sim {

constexpr std::int16_t usLayoutKeyScan(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(0x100 | c);  // with shift
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c);
  return -1;
}

}  // namespace corvantide::sim
