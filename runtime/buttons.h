#pragma once
// Pad buttons B, Y, X and A: hold levels, level messages, and the once-list run on release.
#include <array>
#include <cstdint>

#include "natives/call_sections.h"

namespace corvantide {

struct ButtonState {
  bool held = false;                  // pressed at the last poll
  bool justPressed = false;           // pressed at the last poll and not at the one before
  bool justReleased = false;          // not pressed at the last poll but pressed at the one before
  std::uint32_t pressTick = 0;        // tick count at the poll that first saw the current hold
  std::uint32_t holdMs = 0;           // length of the current hold as of the last poll; 0 when up
  std::array<bool, 10> levelShown{};  // entry N-1: the level N message was shown this hold
};

// Records of the four buttons, indexed by Button: zeroed when the plugin starts, kept until unload.
extern std::array<ButtonState, 4> buttonStates;
// The record of a button.
ButtonState& buttonState(Button button);
// Level the current or last hold of each button reached (0 for none), indexed by Button.
extern std::array<std::int32_t, 4> pendingLevels;

// The host control id of a button: B 225, Y 222, X 224, A 223.
std::int32_t controlId(Button button);

// Polls A, B, X and Y (in this order) into their records; false when a poll's native faulted,
// which ends the frame's work (runtime/faults.h).
bool pollButtons();
// Level 0 to 10 for a hold: one more for each full second passed, every bound strict.
std::int32_t levelForHold(std::uint32_t holdMs);
// Hold and release logic of one button: level, level message, and on release the once-list.
// Once a fault in one of the plugin's own natives ended the frame's work (frameWorkEnded) it
// shows and runs nothing, and a release's list waits for the next frame.
void handleButton(Button button);
// The same for B, Y, X and A, in this order (one call a frame; the four are inlined).
void handleButtons();

}  // namespace corvantide
