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

namespace corvantide {

void emptyConfiguration() {
  names.clear();
  signatures.clear();
  forEachCallList([](ListId, CallList& list) { list.clear(); });
  clearPreparedLists();
}

namespace {

// What a load short of memory does: empties everything a load fills and gives its memory back,
// asking for none, since a second failure here would escape the load.
void releaseConfiguration() noexcept {
  names.release();
  signatures.release();
  forEachCallList([](ListId, CallList& list) { CallList().swap(list); });
  clearPreparedLists();
  std::string().swap(configReadBuffer());
}

}  // namespace

void loadConfiguration() try {
  // Only a file that is plainly absent is written; a failed test for another reason (such as
  // access denied) must not replace what may be the player's file.
  if (host::fileState(configPath.c_str()) == host::FileState::absent) writeDefaultConfiguration();

  emptyConfiguration();
  // Settings keep their values, and tables and lists stay empty, if the file cannot be read.
  if (!readConfigFile(configPath, configReadBuffer())) return;
  const auto keyName = readSettings(configReadBuffer());
  settings.modActivateKey = keyNameToVirtualKey(keyName);
  // Each reader reads the file again on its own, as it stands now, into the same buffer (the
  // settings pass is done with it).
  readNativeCatalogue();
  readCallSections();
  trimConfigReadBuffer();
  prepareCallLists();
} catch (const std::bad_alloc&) {
  releaseConfiguration();  // a file too large for memory loads as nothing, never as half
}

}  // namespace corvantide
