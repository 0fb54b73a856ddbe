#include "exec/executor.h"

#include <cstring>

#include "runtime/host.h"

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

}  // namespace

RunResult runCallList(const CallList& list) {
  for (std::size_t index = 0; index < list.size(); ++index) {
    const auto& call = list[index];
    const auto found = signatures.find(call.hash);
    if (found == signatures.end()) continue;
    const auto& params = found->second.params;
    if (params.size() != call.args.size()) continue;
    // Fetched for every call: an earlier call may have changed the character or its vehicle.
    const auto context = fetchPlayerContext();
    host::nativeInit(call.hash);
    for (std::size_t arg = 0; arg < params.size(); ++arg) {
      if (const auto error = pushArgument(call.args[arg], params[arg], context.ped, context.player,
                                          context.vehicle))
        return CallFailure{index, arg, *error};  // begun, never invoked; the rest is dropped
    }
    host::nativeCall();
  }
  return std::nullopt;
}

RunResult runLoopList() { return runCallList(loopList); }

RunResult runOnceList(Button button, int level) {
  if (level < 1 || level > maxLevel) return std::nullopt;
  return runCallList(onceList(button, level));
}

}  // namespace corvantide
