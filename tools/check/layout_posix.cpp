/*
 * Gives the checker's messages their layout name on builds for POSIX.
 */
#include "tools/check/layout.h"

namespace corvantide::check {

std::string_view layoutWords() { return "a US layout"; }

}  // namespace corvantide::check
