#pragma once
// Corvantide.log: what the last load decided, written beside the configuration file at every
// load, for a player who sees nothing happen in the game.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvantide {

// A log never grows past this, whatever the file holds.
inline constexpr std::size_t loadLogLimit = 64 * 1024;

// The log's path: "Corvantide.log" in the folder of the configuration file.
std::string loadLogPath();
// The configuration file's name as messages give it: "Corvantide.ini".
std::string_view configName();

// The log of the last load (loadRecord and the settings in force), at most loadLogLimit bytes
// less the room kept for the lines of faults (faultLogRoom, runtime/faults.h).
std::string loadLogText();

// Writes the log when settings.writeLog is on, and keeps it open for the lines of faults until
// the next load; when it is off, a log already there is replaced by one line saying so (none is
// made). A log that cannot be written is skipped: nothing else changes, and nothing is thrown.
void writeLoadLog();

// The subtitle that tells the player lines were set aside ("Corvantide: 2 lines of
// Corvantide.ini are not used; Corvantide.log says why").
std::string noticeText(std::size_t linesNotUsed);

// The subtitle of a reload on save that could read nothing ("Corvantide.ini could not be read:
// ...").
std::string unreadNoticeText();

}  // namespace corvantide
