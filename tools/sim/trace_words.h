#pragma once
// The dry run's own words for the player: what the trace says beside what the game would show
// (a number where a native wants a place, the first frame run before a key, the rest of a frame
// after its pause) and the notes of the commands that press keys and buttons for the player.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "natives/call_sections.h"
#include "runtime/load_record.h"

namespace corvantide::simtool {

// What an "&" argument gives the native: the address of a place of the plugin's own.
inline constexpr std::string_view placeWord = "place";

// The mark under a call whose native faulted (the native named `name`, escaped): what the
// processor reported and what the plugin did, in the words of the log's line; for a list's line
// (`listLine`) also that the rest of the list is dropped this run. A call of the plugin's own
// gets the mark alone, in the frame where it faulted.
std::string faultMark(std::string_view name, const host::NativeFault& fault, bool listLine);

// What follows a list's call that was never made because its argument `position` (1-based; 0
// when not known), shown as `text`, cannot be read: it stops its section (`section`, such as
// "[HASH_LOOP]"; empty when not known) there, each time the section runs; the load's message for
// its line says why.
std::string notReadable(std::size_t position, std::string_view text, std::string_view section);

// The line that stands for a run of the loop section that shows exactly what it showed in full
// in frame `frame`.
std::string loopRanAsBefore(std::uint64_t frame);

// Said after a hold that the plugin let go of before it reached level 1.
std::string letGoBeforeLevelOne();
// Said after a hold let go of at a level: the section it runs, with its counts.
std::string letGoAtLevel(ListId id, const ListRecord& counts);
// A line of the log that names a line set aside (one line of it, as the log writes it), shown
// under a hold of that line's section.
std::string setAsideLine(std::string_view logLine);

// Why a load of a file that is there read nothing, as it follows "load Corvantide.ini"; empty
// for a file that was read.
std::string fileNotRead(FileRead read);

// Said when a key or button command comes before any frame: the first frame is run first.
std::string firstFrameFirst();

// The line that begins what a frame did after its pause, shown in a later host frame.
std::string afterPause(std::uint64_t frame);

// The notes of "switch on|off".
std::string switchNote(std::string_view key);
std::string alreadySwitched(bool on);
std::string noOnOffKey();

// The notes of "hold-lists": one per list held, and why no button is pressed at all.
std::string holdNote(ListId id, const ListRecord& counts);
std::string holdsWhileOff();
std::string noOnceListLines();
// The hold passed its level between two frames and let go at `reached`.
std::string levelPassed(int level, int reached);

}  // namespace corvantide::simtool
