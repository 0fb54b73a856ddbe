#include "runtime/loader.h"

#include <new>

#include "config/config_file.h"
#include "config/default_file.h"
#include "config/settings.h"
#include "exec/prepared.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "host/host.h"

namespace corvantide {

void emptyConfiguration() {
  names.clear();
  signatures.clear();
  forEachCallList([](ListId, CallList& list) { list.clear(); });
  clearPreparedLists();
}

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
  emptyConfiguration();  // a file too large for memory loads as nothing, never as half
  trimConfigReadBuffer();
}

}  // namespace corvantide
