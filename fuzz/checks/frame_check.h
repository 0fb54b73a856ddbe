#pragma once
// The frame loop under a stream of player and file events: the real scriptMain, on the simulated
// host's fiber, driven by bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvantide::fuzz {

// Runs scriptMain in the current folder and plays `events`, one byte per event (low 3 bits: the
// event, high 5 bits: its argument): frames, the on/off key, pad buttons, holds, a new file from
// a fixed set, the file made a folder or deleted, the frame time, forward clock jumps (the tick
// count never goes back, but wraps), a restart. After
// every frame it checks the host operations of that frame and returns what broke, or nothing:
// - every nativePush64 and nativeCall belongs to the nativeInit before it (same hash); a list
//   call (any native but the plugin's own polls, subtitles and player-context queries) is
//   invoked with exactly one push per parameter of its signature, and a native begun and not
//   invoked is a list call with fewer pushes than its parameters, dropped at a conversion error;
// - every subtitle is "Mod Enabled", "Mod Disabled" or "Hash <B|Y|X|A> Level <1..10>";
// - the script keeps yielding: no more than 1000 ms plus two frame times pass without a wait.
// Given `fingerprint`, it also sums up every host operation of the run there (kinds, values,
// answers, frames, times, and the texts and cells at the plugin's addresses rather than the
// addresses), so a test can tell whether two runs of one stream saw the same game.
std::optional<std::string> checkFrameEvents(std::string_view events,
                                            std::uint64_t* fingerprint = nullptr);

}  // namespace corvantide::fuzz
