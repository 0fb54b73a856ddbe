#include "runtime/loader.h"

#include <string>

#include "config/config_file.h"
#include "config/default_file.h"
#include "config/out_of_memory.h"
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
}

void readFile() {
  // Only a file that is plainly absent is written; a failed test for another reason (such as
  // access denied) must not replace what may be the player's file.
  const bool absent = host::fileState(configPath.c_str()) == host::FileState::absent;
  if (absent) {
    writeDefaultConfiguration();
    loadRecord.wroteDefault = true;
  }

  emptyConfiguration();
  // The stamp comes before the read: a save that lands after it changes the stamp, so reload on
  // save reads it at its next checks, never misses it. It is kept when the read fails too, so a
  // file that cannot be read is tried again only once it changes, not at every check.
  loadedStamp = host::fileStamp(configPath.c_str());
  // The file is read once, into the text the catalogue keeps (its entries point into it), and
  // every pass reads that one text: a save meanwhile can never mix two files in one load.
  const auto text = readNativeCatalogue();
  // Settings keep their values, and tables and lists stay empty, if the file cannot be read.
  if (!text) {
    loadRecord.wroteDefault = false;
    loadRecord.read = absent ? FileRead::missing : FileRead::unreadable;
    return;
  }
  loadReadText(*text);
}

void readConfiguration() {
  unlessMemoryRunsOut(readFile, [] {
    releaseConfiguration();  // a file too large for memory loads as nothing, never as half
    loadRecord.read = FileRead::tooLarge;
  });
}

}  // namespace

KeyName loadReadText(std::string_view text) {
  SettingsRead read;
  SettingsRecorder settingsRecorder(text);
  const auto key = resolveKeyName(readSettings(text, &read, &settingsRecorder));
  settings.modActivateKey = virtualKeyOf(key);
  recordSettings(text, read, key);
  RecordingObserver observer(text);
  readCallSections(text, &observer);
  recordLinesOutsideTheReaders(text);
  prepareCallLists();
  numberPreparedLines(text);  // for what a fault of a call reports
  // The record reads the positions of what it reports in the bytes the readers read.
  recordPreparedLists(text);
  finishLoadRecord(text);
  return key;
}

void loadConfiguration(LoadReason reason) {
  beginLoadRecord(reason, host::tickCount());
  readConfiguration();
  prepareFaultReports();
  writeLoadLog();
}

}  // namespace corvantide
