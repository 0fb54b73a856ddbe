#pragma once
// Pad buttons B, Y, X and A: hold levels, level messages, and the once-list run on release.
#include <array>
#include <cstdint>

#include "exec/guard.h"
#include "host/fixed_natives.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "runtime/faults.h"

namespace corvantide {

struct ButtonState {
  bool held = false;  // pressed at the last poll
  // The last poll's answer as it came (0: up; any other value: pressed), so that a poll whose
  // answer has not changed since is told by one comparison.
  std::uint32_t answer = 0;
  std::uint16_t levelsShown = 0;  // bit N (1 to 10): the level N message was shown this hold
  std::uint32_t pressTick = 0;    // tick count at the poll that first saw the current hold
  // Tick count at the last poll that saw the current hold: the hold's length is lastTick -
  // pressTick (holdMs), 0 once it ended.
  std::uint32_t lastTick = 0;
  // The hold lengths with the level handleButton last took for this hold, as ticks (lastTick -
  // levelFromTick < levelSpanMs; levelFromTick is pressTick plus the level's first length, so the
  // poll compares its tick without working out the length): while the hold stays among them, the
  // button's pending level and shown messages are already what the hold gives, and a frame need
  // not work them out again. Empty (span 0) at the start of each hold.
  std::uint32_t levelFromTick = 0;
  std::uint32_t levelSpanMs = 0;
  // Length of the current hold as of the last poll it was seen held; 0 once it ended. Unsigned
  // difference: a hold across the wrap of the tick count is measured right.
  std::uint32_t holdMs() const { return lastTick - pressTick; }
  // Whether the hold has left the lengths of the level taken last.
  bool leftLevel() const { return lastTick - levelFromTick >= levelSpanMs; }
};

// Records of the four buttons, indexed by Button: zeroed when the plugin starts, kept until unload.
extern std::array<ButtonState, 4> buttonStates;
// The record of a button.
inline ButtonState& buttonState(Button button) {
  return buttonStates[static_cast<std::size_t>(button)];
}
// Level the current or last hold of each button reached (0 for none), indexed by Button.
extern std::array<std::int32_t, 4> pendingLevels;
// Bit N (1 << Button): button N has work for handleButtons. The poll sets it when a hold begins,
// reaches the end of the lengths of the level last taken, or ends; handling the button clears it.
// A button without it has nothing to do: it is up with no level pending, or held within the level
// already taken. 0 when the plugin starts. Most frames no button has work, and the handling costs
// one test.
extern std::uint32_t busyButtons;

// The host control id of a button: B 225, Y 222, X 224, A 223.
std::int32_t controlId(Button button);

namespace buttonPoll {
inline constexpr std::uint32_t bitOf(Button button) { return 1u << static_cast<unsigned>(button); }

// The poll that first sees a hold. Out of line: once per press.
template <Button button>
[[gnu::noinline]] inline void startHold() {
  auto& record = buttonState(button);
  record.held = true;
  record.pressTick = host::tickCount();
  record.levelsShown = 0;
  record.levelSpanMs = 0;
  busyButtons |= bitOf(button);
}

// One poll, with the button's control id and record known when compiled: a frame polls four
// times, and each is a few instructions around the host's call when the button is up. False when
// the poll's native faulted (the record stays as the last poll left it).
template <Button button>
[[gnu::always_inline]] inline bool pollControl() {
  host::nativeInit(isControlPressed.hash);
  host::nativePush64(0);
  host::nativePush64(static_cast<std::uint32_t>(padControlIds[static_cast<std::size_t>(button)]));
  const auto* result = againOwnCall();  // pollButtons marked the polls' native
  if (result == nullptr) [[unlikely]] {
    afterOwnFault(isControlPressed);
    return false;
  }
  auto& record = buttonState(button);
  const auto answer = static_cast<std::uint32_t>(*result);
  // Up, as at the last poll: one test of the answer and the record's together.
  if ((answer | record.answer) == 0) [[likely]]
    return true;
  if (answer != record.answer) [[unlikely]] {
    record.answer = answer;
    if (answer == 0) {
      record.held = false;
      busyButtons |= bitOf(button);  // let go: work for handleButtons
      return true;
    }
    if (!record.held) startHold<button>();
  }
  // Held.
  record.lastTick = host::tickCount();
  if (record.leftLevel()) [[unlikely]]
    busyButtons |= bitOf(button);  // a new level, perhaps: work for handleButtons
  return true;
}

}  // namespace buttonPoll

// Polls A, B, X and Y (in this order) into their records; false when a poll's native faulted,
// which ends the frame's work (runtime/faults.h). Inline in the frame, as what it does around the
// host's calls is a few instructions a button.
inline bool pollButtons() {
  markOwnCalls(fixedIndex(isControlPressed));  // the same native four times, nothing between
  return buttonPoll::pollControl<Button::A>() && buttonPoll::pollControl<Button::B>() &&
         buttonPoll::pollControl<Button::X>() && buttonPoll::pollControl<Button::Y>();
}
// Level 0 to 10 for a hold: one more for each full second passed, every bound strict.
inline std::int32_t levelForHold(std::uint32_t holdMs) {
  if (holdMs > 10000) return 10;
  if (holdMs <= 1000) return 0;
  return static_cast<std::int32_t>((holdMs - 1) / 1000);  // 1001..2000 -> 1, ..., 9001..10000 -> 9
}
// Hold and release logic of one button: level, level message, and on release the once-list.
// Once a fault in one of the plugin's own natives ended the frame's work (frameWorkEnded) it
// does nothing and keeps its work for the next frame: a release's list then runs a frame later.
void handleButton(Button button);
// handleButton for each busy button, in the order B, Y, X, A.
void handleBusyButtons();
// The same for B, Y, X and A, in this order: only those with work, as the others have nothing to
// do (one test a frame when none has).
inline void handleButtons() {
  if (busyButtons != 0) [[unlikely]]
    handleBusyButtons();
}

}  // namespace corvantide
