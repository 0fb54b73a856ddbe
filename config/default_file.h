#pragma once
// The configuration written when none exists: settings, sample call sections, full catalogue.
#include <string_view>

namespace corvantide {

// The complete default file, LF line ends (generated at build time from the data files).
extern const std::string_view defaultConfigurationText;

// Writes the default file at configPath. It is written whole under a temporary name and then
// given the final name only if nothing has taken that name meanwhile, so an existing file is
// never replaced and a failed write (full disk) leaves no file. Reports nothing.
void writeDefaultConfiguration();

}  // namespace corvantide
