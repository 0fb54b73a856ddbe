/*
 * Defines the record of list runs and puts the process-wide state back to its starting values;
 * with listRunCount at 0 again, the next recorded run is number 1.
 */
#include "runtime/plugin_state.h"

#include "config/settings.h"
#include "runtime/buttons.h"
#include "runtime/faults.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"

namespace corvantide {

std::array<ListOutcome, callListCount> lastOutcomes;
std::uint64_t listRunCount = 0;

void resetPluginState() {
  emptyConfiguration();
  settings = Settings{};
  buttonStates = {};
  busyButtons = 0;
  pendingLevels.fill(0);
  lastOutcomes = {};
  loadRecord = LoadRecord{};
  loadedStamp.reset();
  listRunCount = 0;
  resetFaultReports();
}

}  // namespace corvantide
