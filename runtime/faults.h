#pragma once
// What the plugin does when the processor faults inside one of its natives and the guard stops it
// (host::nativeCall, exec/guard.h): at the fault, before the native's frames are left, a line in
// Corvantide.log (host::nativeFaulted, defined here); after it, a subtitle, and for a fault in one
// of the plugin's own natives the end of that frame's work. The executor sets the faulting line
// aside itself (PreparedCall::faulted), until the next load.
//
// Nothing here allocates or takes a lock after the load: the log's handle, the file's name in its
// words and the likely causes of the lines that have one are made ready at the load; the line and
// the subtitle are made in fixed buffers.
#include <cstddef>
#include <string>

#include "exec/executor.h"
#include "host/fixed_natives.h"
#include "natives/call_sections.h"

namespace corvantide {

// The fault lines one load's log gets; after them only a count grows, on the log's last line.
inline constexpr std::size_t faultLinesShown = 10;
// The most bytes one fault's lines take (a longer one is cut), and the room the load's log
// leaves for them within its limit (load_log.h).
inline constexpr std::size_t faultLineBytes = 1024;
inline constexpr std::size_t faultLogRoom = faultLinesShown * faultLineBytes + 128;

// At a load, once the lists are prepared (and their lines numbered): a fresh count of faults,
// and the likely cause of a fault for each call that gives a plain number to a pointer
// parameter, in the checker's words. Allocates, at the load only; short of memory, the causes
// are left out.
void prepareFaultReports();

// The load's log is at `path`, `size` bytes: kept open for the faults of this load, their lines
// written after those bytes. releaseLogForFaults closes it (before the next load writes the log).
void keepLogForFaults(const std::string& path, std::size_t size);
void releaseLogForFaults() noexcept;

// After a list's run stopped at a fault (its outcome's `fault`): the subtitle for the line, once
// per line and load (the line is set aside, so it cannot fault again before the next load); for a
// fault in the player-context fetch, what afterOwnFault does.
void afterListFault(ListId list, const CallFault& fault);
// After a fault in one of the plugin's own natives: the frame's work ends (frameWorkEnded), and
// a subtitle says so once per native and load (not for the subtitle's own natives).
void afterOwnFault(const FixedNative& native);

// Whether this frame's work ended at a fault in one of the plugin's own natives; the frame loop
// clears it as each frame starts.
inline bool frameWorkEnded = false;

// Forgets every fault and closes the log kept for them (the plugin's reset; allocates nothing).
void resetFaultReports() noexcept;

// Faults stopped since the last load, and how many of them have a line in the log.
std::size_t faultsThisLoad();
std::size_t faultLinesThisLoad();

}  // namespace corvantide
