#pragma once
// The plugin's script: loads the configuration, then runs one pass per host frame forever.

namespace corvantide {

// The script main function the loader runs on the plugin's script fiber. Never returns.
void scriptMain();

// One frame of the script, for hosts that drive frames themselves; `scriptMain` is
// loadConfiguration, the initial state, then runFrame forever.
struct ScriptState {
  bool enabled = false;     // the plugin is switched on
  bool keyWasDown = false;  // the on/off key state the next rising-edge test compares against
};
// Loads the configuration and returns the initial state (enabled from defaultEnabled).
ScriptState startScript();
// Runs one frame: the yield, the button poll, the key and the lists.
void runFrame(ScriptState& state);

}  // namespace corvantide
