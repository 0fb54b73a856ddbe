#pragma once

namespace corvantide {

// Rebuilds all configuration state from the file: writes the default file if there is none,
// empties the catalogue and the 41 call lists, and reads the file three times (settings,
// catalogue, call sections). A file that cannot be read leaves the tables empty and the
// settings as they were.
void loadConfiguration();

// Empties the catalogue tables and all 41 call lists (the first step of every load).
void emptyConfiguration();

}  // namespace corvantide
