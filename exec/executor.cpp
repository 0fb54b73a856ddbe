#include "exec/executor.h"

#include <cstring>
#include <utility>

#include "exec/out_arguments.h"
#include "host/host.h"

namespace corvantide {

namespace {

std::uint32_t low32(const std::uint64_t* result) {
  std::uint32_t value = 0;
  if (result != nullptr) std::memcpy(&value, result, sizeof value);  // first 4 bytes of the slot
  return value;
}

// One step of the context fetch, worked out at compile time: no loop or branch over the steps.
template <std::size_t index>
[[gnu::always_inline]] inline void makeContextStep(PlayerContext& context) {
  constexpr auto step = playerContextFetch[index];
  if constexpr (step.kind == ContextStepKind::init) {
    host::nativeInit(step.hash);
  } else if constexpr (step.kind == ContextStepKind::pushPed) {
    host::nativePush64(context.ped);
  } else if constexpr (step.kind == ContextStepKind::pushZero) {
    host::nativePush64(0);
  } else {
    const auto value = low32(host::nativeCall());
    if constexpr (step.answer == SlotSource::player) context.player = value;
    if constexpr (step.answer == SlotSource::ped) context.ped = value;
    if constexpr (step.answer == SlotSource::vehicle) context.vehicle = value;
  }
}

template <std::size_t... index>
[[gnu::always_inline]] inline PlayerContext fetchSteps(std::index_sequence<index...>) {
  PlayerContext context;
  (makeContextStep<index>(context), ...);
  return context;
}

PlayerContext fetchPlayerContext() {
  return fetchSteps(std::make_index_sequence<playerContextFetch.size()>());
}

// The arguments of a call with "&" out-arguments, kept out of the plain path: each cell is filled
// afresh for every call (the native may have written into it last time) and its address pushed.
[[gnu::noinline]] void pushWithCells(const PreparedArgument* argument, const PreparedArgument* end,
                                     CallSlots& slots) {
  for (; argument != end; ++argument) {
    auto slot = slots(argument->source, argument->value);
    if (argument->cell != PreparedArgument::noCell) slot = fillOutCell(argument->cell, slot);
    host::nativePush64(slot);
  }
}

}  // namespace

ListOutcome runCallList(const PreparedList& list) {
  ListOutcome outcome;
  const auto* arguments = list.arguments.data();
  for (std::size_t index = 0; index < list.calls.size(); ++index) {
    const auto& call = list.calls[index];
    if (call.skipped) continue;
    // Fetched for every call: an earlier call may have changed the character or its vehicle.
    CallSlots slots(fetchPlayerContext());
    host::nativeInit(call.hash);
    const auto* argument = arguments + call.firstArgument;
    const auto* end = argument + call.pushCount;
    if (call.fillsCells) [[unlikely]] {
      pushWithCells(argument, end, slots);
    } else {
      for (; argument != end; ++argument)
        host::nativePush64(slots(argument->source, argument->value));
    }
    if (call.stops) {  // begun, never invoked; the rest is dropped
      outcome.failure = CallFailure{index, call.pushCount, call.error};
      return outcome;
    }
    host::nativeCall();
    ++outcome.callsInvoked;
  }
  return outcome;
}

ListOutcome runLoopList() { return runCallList(preparedList(loopListId)); }

ListOutcome runOnceList(Button button, int level) {
  if (level < 1 || level > maxLevel) return {};
  return runCallList(preparedList(onceListId(button, level)));
}

}  // namespace corvantide
