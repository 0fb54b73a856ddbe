#include "exec/executor.h"

#include <cstring>

#include "exec/out_arguments.h"
#include "host/host.h"

namespace corvantide {

namespace {

std::uint32_t low32(const std::uint64_t* result) {
  std::uint32_t value = 0;
  if (result != nullptr) std::memcpy(&value, result, sizeof value);  // first 4 bytes of the slot
  return value;
}

std::uint32_t callForHandle(NativeHash hash) {
  host::nativeInit(hash);
  return low32(host::nativeCall());
}

PlayerContext fetchPlayerContext() {
  PlayerContext context;
  context.player = callForHandle(playerId.hash);
  context.ped = callForHandle(playerPedId.hash);
  host::nativeInit(getVehiclePedIsIn.hash);
  host::nativePush64(context.ped);
  host::nativePush64(0);  // includeEntering: false
  context.vehicle = low32(host::nativeCall());
  return context;
}

// The arguments of a call with "&" out-arguments, kept out of the plain path: each cell is filled
// afresh for every call (the native may have written into it last time) and its address pushed.
[[gnu::noinline]] void pushWithCells(const PreparedArgument* argument, const PreparedArgument* end,
                                     const PlayerContext& context) {
  for (; argument != end; ++argument) {
    auto slot = slotFor(argument->source, argument->value, context);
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
    const auto context = fetchPlayerContext();
    host::nativeInit(call.hash);
    const auto* argument = arguments + call.firstArgument;
    const auto* end = argument + call.pushCount;
    if (call.fillsCells) [[unlikely]] {
      pushWithCells(argument, end, context);
    } else {
      for (; argument != end; ++argument)
        host::nativePush64(slotFor(argument->source, argument->value, context));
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
