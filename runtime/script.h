#pragma once
// The plugin's script: loads the configuration, then runs one pass per host frame forever.

#include <cstdint>
#include <optional>

#include "host/host.h"

namespace corvantide {

// The script main function the loader runs on the plugin's script fiber. Never returns.
void scriptMain();

// One frame of the script, for hosts that drive frames themselves; `scriptMain` is
// loadConfiguration, the initial state, then runFrame forever.
struct ScriptState {
  bool enabled = false;        // the plugin is switched on
  bool noticePending = false;  // shownotices: the notice of the last load is shown next frame
  bool keyWasDown = false;     // the on/off key state the next rising-edge test compares against
  // reloadonsave: when the file's stamp was last asked for, and a stamp that differed from the
  // loaded one at that check (a reload waits until it stays the same for one more check).
  bool stampAsked = false;
  std::uint32_t stampAskedAt = 0;
  std::optional<host::FileStamp> changedStamp;
};
// How often, in the host's milliseconds, reloadonsave asks for the file's stamp: under a second,
// so two checks and the frames between them fit in two seconds.
inline constexpr std::uint32_t stampCheckMs = 960;
// How long the notice of lines not used stays on screen.
inline constexpr std::uint32_t noticeMs = 5000;
// Loads the configuration and returns the initial state (enabled from defaultEnabled).
ScriptState startScript();
// Runs one frame: the yield, the button poll, the key and the lists.
void runFrame(ScriptState& state);
// Whether the plugin of the script that scriptMain runs is switched on, as its last finished
// frame left it: what a host that drives the script between frames (the dry run) asks before it
// presses the on/off key for the player.
bool scriptSwitchedOn();

}  // namespace corvantide
