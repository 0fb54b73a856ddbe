#pragma once

namespace corvantide {

// Rebuilds all configuration state from the file: writes the default file if there is none,
// empties the catalogue and the 41 call lists, reads the file three times (settings,
// catalogue, call sections), and prepares the lists for running. A file that cannot be read leaves
// the tables empty and the settings as they were.
void loadConfiguration();

// Empties the catalogue tables, all 41 call lists and their prepared form (the first step of
// every load).
void emptyConfiguration();

}  // namespace corvantide
