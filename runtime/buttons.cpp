#include "runtime/buttons.h"

#include "exec/executor.h"
#include "exec/guard.h"
#include "host/host.h"
#include "runtime/faults.h"
#include "runtime/messages.h"
#include "runtime/plugin_state.h"

namespace corvantide {

std::array<ButtonState, 4> buttonStates{};
std::array<std::int32_t, 4> pendingLevels{};

namespace {

// False when the poll's native faulted (the record stays as the last poll left it).
bool pollControl(Button button) {
  auto& record = buttonState(button);
  host::nativeInit(isControlPressed.hash);
  host::nativePush64(0);
  host::nativePush64(static_cast<std::uint32_t>(controlId(button)));
  const auto* result = guardedOwnCall(fixedIndex(isControlPressed));
  if (result == nullptr) [[unlikely]] {
    afterOwnFault(isControlPressed);
    return false;
  }
  const bool pressed = static_cast<std::uint32_t>(*result) != 0;
  record.justPressed = pressed && !record.held;
  record.justReleased = record.held && !pressed;
  record.held = pressed;
  if (record.justPressed) {
    record.pressTick = host::tickCount();
    record.levelShown.fill(false);
  }
  // Unsigned difference: a hold across the wrap of the tick count is measured right.
  record.holdMs = record.held ? host::tickCount() - record.pressTick : 0;
  return true;
}

}  // namespace

std::int32_t controlId(Button button) { return padControlIds[static_cast<std::size_t>(button)]; }

ButtonState& buttonState(Button button) { return buttonStates[static_cast<std::size_t>(button)]; }

bool pollButtons() {
  for (const auto button : {Button::A, Button::B, Button::X, Button::Y})
    if (!pollControl(button)) [[unlikely]]
      return false;
  return true;
}

std::int32_t levelForHold(std::uint32_t holdMs) {
  if (holdMs > 10000) return 10;
  if (holdMs <= 1000) return 0;
  return static_cast<std::int32_t>((holdMs - 1) / 1000);  // 1001..2000 -> 1, ..., 9001..10000 -> 9
}

void handleButton(Button button) {
  auto& record = buttonState(button);
  auto& pending = pendingLevels[static_cast<std::size_t>(button)];
  if (record.held) {
    pending = levelForHold(record.holdMs);
    if (pending >= 1 && !record.levelShown[static_cast<std::size_t>(pending - 1)]) {
      // After a fault in the plugin's own natives this frame does nothing more; checked only
      // here and before the release's list, where natives are called.
      if (frameWorkEnded) [[unlikely]]
        return;
      record.levelShown[static_cast<std::size_t>(pending - 1)] = true;
      showLevel(button, pending);
    }
  }
  if (pending >= 1 && !record.held) {
    if (frameWorkEnded) [[unlikely]]
      return;  // the release's list runs next frame: the level is kept until then
    // A list that stops at a conversion error has done what it could; the level is cleared all
    // the same, so the failing list does not run again every frame.
    if (pending <= maxLevel)
      recordOutcome(onceListId(button, pending), runOnceList(button, pending));
    pending = 0;
    record.holdMs = 0;
    record.levelShown.fill(false);
  }
}

void handleButtons() {
  // Unrolled, as g++ at -O3 did on its own before the checks for the end of a frame's work made
  // the body larger: the loop costs about 40 instructions a frame more.
#pragma GCC unroll 4
  for (const auto button : allButtons) handleButton(button);
}

}  // namespace corvantide
