#pragma once
// On-screen subtitles, the plugin's only output to the player.
#include <cstdint>
#include <string_view>

#include "natives/call_sections.h"

namespace corvantide {

// "Mod Enabled" / "Mod Disabled", each shown for 1000 ms and followed by a 1000 ms pause of the
// script.
void showModEnabled();
void showModDisabled();
// "Hash B Level 3": the level (1 to 10) a hold of the button reached, shown for 1000 ms; any other
// level shows nothing.
void showLevel(Button button, int level);
// A text made at a load (the notice that lines were set aside, "Corvantide.ini reloaded"), shown
// for `ms` milliseconds without pausing the script: the lists run under it. Cut to 255 bytes.
void showNotice(std::string_view text, std::uint32_t ms);

// The text at a pushed address when it is one the subtitles push (their format and every message,
// all made once, at fixed addresses), else nullptr: a host that records what a native got reads
// texts through this, never through a number a player wrote.
const char* messageTextAt(std::uint64_t address);

}  // namespace corvantide
