#pragma once
// The checker's rule for "&N" given to a native that reads the number of places from its pointer's
// first place: the core says which natives those are and how many bytes a count asks for
// (exec/out_arguments.h); this only words the warning.
#include <optional>
#include <string>
#include <string_view>

#include "natives/catalogue.h"
#include "tools/check/diagnostics.h"

namespace corvantide::check {

// The warning for argument `index` (from 0) `arg` of the native `hash`, called `name` (already
// escaped) and declared `declaration` (empty when unknown), when it is an "&" form whose count of
// places does not fit the place the plugin gives; nothing otherwise (other forms, other natives,
// a count that fits, a count taken from the player context).
std::optional<Message> outArgumentSizeWarning(NativeHash hash, const std::string& name,
                                              std::size_t index, std::string_view arg,
                                              Pointee pointee, std::string_view declaration);

}  // namespace corvantide::check
