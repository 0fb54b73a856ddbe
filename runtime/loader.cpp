#include "runtime/loader.h"

#include <new>
#include <string>

#include "config/config_file.h"
#include "config/default_file.h"
#include "config/settings.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/faults.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"

namespace corvantide {

std::optional<host::FileStamp> loadedStamp;

void emptyConfiguration() {
  clearCatalogue();
  forEachCallList([](ListId, CallList& list) { list.clear(); });
  clearPreparedLists();
}

namespace {

// What a load short of memory does: empties everything a load fills and gives its memory back,
// asking for none, since a second failure here would escape the load.
void releaseConfiguration() noexcept {
  releaseCatalogue();
  forEachCallList([](ListId, CallList& list) { CallList().swap(list); });
  releasePreparedLists();
  ConfigText().swap(configReadBuffer());
}

void readConfiguration() try {
  // Only a file that is plainly absent is written; a failed test for another reason (such as
  // access denied) must not replace what may be the player's file.
  const bool absent = host::fileState(configPath.c_str()) == host::FileState::absent;
  if (absent) {
    writeDefaultConfiguration();
    loadRecord.wroteDefault = true;
  }

  emptyConfiguration();
  loadedStamp.reset();
  // Settings keep their values, and tables and lists stay empty, if the file cannot be read.
  if (!readConfigFile(configPath, configReadBuffer())) {
    loadRecord.wroteDefault = false;
    loadRecord.read = absent ? FileRead::missing : FileRead::unreadable;
    return;
  }
  SettingsRead read;
  const auto key = resolveKeyName(readSettings(configReadBuffer(), &read));
  settings.modActivateKey = virtualKeyOf(key);
  recordSettings(configReadBuffer(), read, key);
  // Stamped after the settings pass (which says whether anyone asks) and before the other two
  // reads: a save meanwhile is read now and reloaded once more, never missed.
  if (settings.reloadOnSave) loadedStamp = host::fileStamp(configPath.c_str());
  // Each reader reads the file again on its own, as it stands now: the catalogue into a text it
  // keeps (its entries point into it), the call sections into the buffer the settings pass is
  // done with.
  readNativeCatalogue();
  RecordingObserver observer(configReadBuffer());
  readCallSections(&observer);
  prepareCallLists();
  numberPreparedLines(configReadBuffer());  // for what a fault of a call reports
  // The record reads the positions of what it reports in the bytes the readers read.
  recordPreparedLists(configReadBuffer());
  finishLoadRecord(configReadBuffer());
  trimConfigReadBuffer();
} catch (const std::bad_alloc&) {
  releaseConfiguration();  // a file too large for memory loads as nothing, never as half
  loadRecord.read = FileRead::tooLarge;
}

}  // namespace

void loadConfiguration(LoadReason reason) {
  beginLoadRecord(reason, host::tickCount());
  readConfiguration();
  prepareFaultReports();
  writeLoadLog();
}

}  // namespace corvantide
