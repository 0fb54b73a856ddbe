#include "runtime/script.h"

#include "config/settings.h"
#include "exec/executor.h"
#include "host/host.h"
#include "runtime/buttons.h"
#include "runtime/loader.h"
#include "runtime/messages.h"
#include "runtime/plugin_state.h"

namespace corvantide {

namespace {

bool activateKeyDown() { return host::asyncKeyState(settings.modActivateKey) < 0; }

}  // namespace

ScriptState startScript() {
  loadConfiguration();
  return ScriptState{settings.defaultEnabled, false};
}

void runFrame(ScriptState& state) {
  host::scriptWait(0);
  pollButtons();

  if (!state.enabled) {
    const bool down = activateKeyDown();
    if (down && !state.keyWasDown) {
      loadConfiguration();
      showModEnabled();
      state.enabled = true;
      state.keyWasDown = true;
      return;  // the loop list first runs next frame
    }
    state.keyWasDown = down;
    return;
  }

  const bool firstRead = activateKeyDown();
  if (firstRead && !state.keyWasDown) {
    showModDisabled();
    state.enabled = false;  // the rest of this frame still runs
  }
  handleButtons();
  state.keyWasDown = firstRead;
  // A held A pauses the loop list (and the second key read); B, Y and X do not.
  if (buttonState(Button::A).held) return;
  const bool secondRead = activateKeyDown();
  if (!firstRead && secondRead) {
    showModDisabled();
    state.enabled = false;
  }
  // A conversion error ends this run of the list; the next frame runs it afresh.
  recordOutcome(loopListId, runLoopList());
}

void scriptMain() {
  // Nothing may escape onto the host's script fiber, the start included: an exception there ends
  // the game. Only exhausted memory can throw (the load itself catches it and loads nothing, so
  // this is the last line); a start that fails begins switched off, a frame that fails is dropped
  // and the next one tried.
  ScriptState state;
  try {
    state = startScript();
  } catch (...) {
  }
  for (;;) {
    try {
      runFrame(state);
    } catch (...) {
    }
  }
}

}  // namespace corvantide
