#pragma once
// On-screen subtitles, the plugin's only output to the player.
#include <string>

namespace corvantide {

// Prints one text through the host's text natives, shown for 1000 ms.
void showSubtitle(const std::string& text);
// "Mod Enabled" / "Mod Disabled", each followed by a 1000 ms pause of the script.
void showModEnabled();
void showModDisabled();

}  // namespace corvantide
