#pragma once
#include <optional>
#include <string_view>

#include "config/settings.h"
#include "host/host.h"
#include "runtime/load_record.h"

namespace corvantide {

// Rebuilds all configuration state from the file: writes the default file if there is none,
// empties the catalogue and the 41 call lists, reads the file once and passes over that text three
// times (settings, catalogue, call sections), and prepares the lists for running. A file that
// cannot be read leaves the tables empty and the settings as they were. Every load is recorded
// (loadRecord) and, unless writelog=false, written to Corvantide.log.
void loadConfiguration(LoadReason reason = LoadReason::switchOn);

// The load of a text whose catalogue is read already (the loader's, after its one read of the
// file; a tool's, of the text it read): the settings pass, the call sections and the preparation
// of the lists, each recorded in loadRecord as it decides. Returns the on/off key as read.
KeyName loadReadText(std::string_view text);

// Empties the catalogue tables, all 41 call lists and their prepared form (the first step of
// every load).
void emptyConfiguration();

// The file's stamp just before the last load read it, whether or not the read succeeded
// (nothing when the host could not give one): reload on save reloads only a stamp that differs.
extern std::optional<host::FileStamp> loadedStamp;

}  // namespace corvantide
