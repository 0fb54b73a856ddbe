#include "runtime/buttons.h"

#include "exec/executor.h"
#include "host/host.h"
#include "runtime/messages.h"
#include "runtime/plugin_state.h"

namespace corvantide {

std::array<ButtonState, 4> buttonStates{};
std::array<std::int32_t, 4> pendingLevels{};
std::uint32_t busyButtons = 0;

std::int32_t controlId(Button button) { return padControlIds[static_cast<std::size_t>(button)]; }

namespace {

// A release after a hold that reached a level: the level's once-list, and a fresh record.
template <Button button>
[[gnu::noinline]] void handleRelease() {
  auto& record = buttonState(button);
  auto& pending = pendingLevels[static_cast<std::size_t>(button)];
  // A list that stops at a conversion error has done what it could; the level is cleared all
  // the same, so the failing list does not run again every frame.
  if (pending <= maxLevel) recordOutcome(onceListId(button, pending), runOnceList(button, pending));
  pending = 0;
  record.lastTick = record.pressTick;  // a hold of 0
  record.levelsShown = 0;
}

// A held button whose hold left the lengths of the level taken last (or a hold just begun): its
// level now, and the level's message the first time the hold reaches it.
template <Button button>
[[gnu::noinline]] void takeLevel() {
  auto& record = buttonState(button);
  auto& pending = pendingLevels[static_cast<std::size_t>(button)];
  pending = levelForHold(record.holdMs());
  // The lengths of that level: 0..1000 for none, 1001..2000 for level 1, ..., 10001 and more
  // for 10.
  const std::uint32_t fromMs = pending == 0 ? 0 : static_cast<std::uint32_t>(pending) * 1000 + 1;
  record.levelFromTick = record.pressTick + fromMs;
  record.levelSpanMs = pending == 0 ? 1001 : pending < maxLevel ? 1000 : std::uint32_t{0} - fromMs;
  const auto bit = static_cast<std::uint16_t>(1u << pending);
  if (pending >= 1 && (record.levelsShown & bit) == 0) {
    record.levelsShown = static_cast<std::uint16_t>(record.levelsShown | bit);
    showLevel(button, pending);
  }
}

// The hold logic of one button with its record known when compiled, inline where handleButtons
// tests the busy bits.
template <Button button>
[[gnu::always_inline]] inline void handle() {
  // After a fault in the plugin's own natives this frame calls none: the button keeps its work
  // (its busy bit) for the next frame. Checked only for a button with work.
  if (frameWorkEnded) [[unlikely]]
    return;
  auto& record = buttonState(button);
  if (record.held) {
    if (record.leftLevel()) takeLevel<button>();
  } else if (pendingLevels[static_cast<std::size_t>(button)] >= 1) {
    handleRelease<button>();
  }
  // Done: the poll marks it again when there is more to do.
  busyButtons &= ~buttonPoll::bitOf(button);
}

}  // namespace

void handleButton(Button button) {
  switch (button) {
    case Button::B: return handle<Button::B>();
    case Button::Y: return handle<Button::Y>();
    case Button::X: return handle<Button::X>();
    case Button::A: return handle<Button::A>();
  }
}

void handleBusyButtons() {
  const auto busy = busyButtons;
  if ((busy & buttonPoll::bitOf(Button::B)) != 0) handle<Button::B>();
  if ((busy & buttonPoll::bitOf(Button::Y)) != 0) handle<Button::Y>();
  if ((busy & buttonPoll::bitOf(Button::X)) != 0) handle<Button::X>();
  if ((busy & buttonPoll::bitOf(Button::A)) != 0) handle<Button::A>();
}

}  // namespace corvantide
