#include "tools/check/layout.h"

namespace corvantide::check {

// The plugin's Win32 binding asks the layout of the machine the checker runs on.
std::string_view layoutWords() { return "your keyboard layout"; }

}  // namespace corvantide::check
