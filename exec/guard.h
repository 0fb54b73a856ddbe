#pragma once
// The plugin's half of the guard around every native it calls. The binding stops a fault inside
// host::nativeCall and tells the plugin at once (host::nativeFaulted); what the plugin needs then
// is which of its natives it was inside, and that is what this keeps: every nativeCall the
// plugin makes is preceded by one store of the call it makes, a list's prepared call or one of
// its own fixed natives. Nothing is looked up or allocated on the way in; the fault's report
// reads it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "exec/prepared.h"
#include "host/fixed_natives.h"
#include "host/host.h"

namespace corvantide {

// The plugin's own natives as prepared calls of their own (hash only, no line), so that the one
// in flight is always a PreparedCall.
inline constexpr std::array<PreparedCall, fixedNatives.size()> fixedCalls = [] {
  std::array<PreparedCall, fixedNatives.size()> calls{};
  for (std::size_t i = 0; i < fixedNatives.size(); ++i) calls[i].hash = fixedNatives[i].hash;
  return calls;
}();

// The fixed call of a fixed native (worked out at compile time).
consteval const PreparedCall& fixedCall(const FixedNative& native) {
  for (const auto& call : fixedCalls)
    if (call.hash == native.hash) return call;
  throw "not a fixed native";  // a compile error: consteval
}

// The fixed native behind `call`, or nullptr when it is a list's call.
inline const FixedNative* fixedNativeOf(const PreparedCall* call) {
  for (std::size_t i = 0; i < fixedCalls.size(); ++i)
    if (call == &fixedCalls[i]) return &fixedNatives[i];
  return nullptr;
}

// The call whose native the plugin is inside, from just before its nativeCall until the next
// one; nullptr before the first.
inline const PreparedCall* nativeInFlight = nullptr;

// nativeCall for `call`, under the guard: its result slot, or nullptr when its native faulted.
[[gnu::always_inline]] inline std::uint64_t* guardedCall(const PreparedCall& call) {
  nativeInFlight = &call;
  return host::nativeCall();
}

}  // namespace corvantide
