#pragma once
// What the plugin remembers of its list runs, and the one reset of all its process-wide state.
#include <array>
#include <cstdint>

#include "exec/executor.h"
#include "natives/call_sections.h"
#include "runtime/faults.h"

namespace corvantide {

// The outcome of the last run of each of the 41 lists, by listIndex, as the frame loop and the
// button handling ran them; `run` orders them (a list never run has 0). A reload leaves them:
// they describe the runs made with the lists prepared at the time.
extern std::array<ListOutcome, callListCount> lastOutcomes;
// The number of runs recorded so far; the next one gets this number plus one.
extern std::uint64_t listRunCount;

// Keeps `outcome` as the last of list `id` and numbers it after every run before it, and after a
// run that a fault stopped does what follows a fault (runtime/faults.h). Inline, as
// the frame loop keeps the loop list's outcome every frame (a call into another file measured a
// few percent of a short list's frame).
inline void recordOutcome(ListId id, const ListOutcome& outcome) {
  auto& last = lastOutcomes[listIndex(id)];
  last = outcome;
  last.run = ++listRunCount;
  if (outcome.fault) [[unlikely]]
    afterListFault(id, *outcome.fault);
}

// Gives every process-wide value of the plugin the state a freshly loaded plugin has: settings,
// catalogue, call lists and their prepared form, button records, pending levels and outcomes.
void resetPluginState();

}  // namespace corvantide
