#include "tools/check/messages.h"

#include <cstdio>

#include "config/settings.h"
#include "config/text.h"
#include "tools/common/quote.h"

namespace corvantide::check {

std::string hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string lowerCased(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = asciiLower(c);
  return out;
}

std::string keyLabel(std::uint32_t code) {
  const auto name = keyCodeName(code);
  return name.empty() ? "no key" : name;
}

}  // namespace corvantide::check
