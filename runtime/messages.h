#pragma once
// On-screen subtitles, the plugin's only output to the player.
#include <cstdint>
#include <string>

namespace corvantide {

// Prints one text through the host's text natives, shown for `ms` milliseconds. The script goes
// on at once: the text stays on screen while the frames run.
void showSubtitle(const std::string& text, std::uint32_t ms = 1000);
// "Mod Enabled" / "Mod Disabled", each followed by a 1000 ms pause of the script.
void showModEnabled();
void showModDisabled();

}  // namespace corvantide
