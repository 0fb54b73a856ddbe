#pragma once
// Runs call lists through the host: for each usable call, the player context, nativeInit, one
// push per argument and nativeCall.
#include <cstddef>
#include <optional>

#include "exec/conversion.h"
#include "natives/call_sections.h"
#include "runtime/fixed_natives.h"

namespace corvantide {

// Where a list run stopped: the call whose argument could not be converted. That call was begun
// (nativeInit and the pushes before the failing argument) but not invoked, and the calls after
// it in the list were not run.
struct CallFailure {
  std::size_t callIndex = 0;
  std::size_t argumentIndex = 0;
  ConversionError error;
};
using RunResult = std::optional<CallFailure>;

// Runs each call of `list` in order; stops at the first conversion error and returns it.
[[nodiscard]] RunResult runCallList(const CallList& list);
// Runs the [HASH_LOOP] list.
[[nodiscard]] RunResult runLoopList();
// Runs the once-list of a button and level; a level outside 1 to 10 runs nothing.
[[nodiscard]] RunResult runOnceList(Button button, int level);

}  // namespace corvantide
