#pragma once
// The keyboard layout that answers one-letter key names for the checker (through the host seam),
// as its messages name it: on Windows the real layout of the machine ("your keyboard layout"),
// elsewhere the simulated host's US layout ("a US layout").
#include <string_view>

namespace corvantide::check {

std::string_view layoutWords();

}  // namespace corvantide::check
