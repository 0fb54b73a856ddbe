#pragma once
// The plugin's half of the guard around every native it calls. The binding stops a fault inside
// host::nativeCall and tells the plugin at once (host::nativeFaulted); what the plugin needs then
// is which of its natives it was inside, and that is what this keeps: every nativeCall the
// plugin makes is preceded by one store of what it calls, a list's prepared call or one of its
// own fixed natives (a run of calls to the same fixed native shares one store). Nothing is looked
// up or allocated on the way in; the fault's report reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exec/prepared.h"
#include "host/fixed_natives.h"
#include "host/host.h"

namespace corvantide {

// What the plugin is inside, from just before a nativeCall until the next one: the address of a
// list's PreparedCall, or for one of its own natives its position in fixedNatives plus one (a
// small number, stored as it is: a store of a constant, where an address would first have to be
// formed); 0 before the first call.
inline std::uintptr_t nativeInFlight = 0;

// The position of a fixed native in fixedNatives (worked out at compile time).
consteval std::size_t fixedIndex(const FixedNative& native) {
  for (std::size_t i = 0; i < fixedNatives.size(); ++i)
    if (fixedNatives[i].hash == native.hash) return i;
  std::abort();  // a compile error: consteval (abort is no constant expression)
}

// What the tag `inFlight` stands for: one of the two is set (neither for 0).
struct InFlight {
  const PreparedCall* call = nullptr;
  const FixedNative* own = nullptr;
};
inline InFlight decodeInFlight(std::uintptr_t inFlight) {
  if (inFlight == 0) return {};
  if (inFlight <= fixedNatives.size()) return {nullptr, &fixedNatives[inFlight - 1]};
  return {reinterpret_cast<const PreparedCall*>(inFlight), nullptr};
}

// nativeCall for a list's `call`, under the guard: its result slot, or nullptr when its native
// faulted.
[[gnu::always_inline]] inline std::uint64_t* guardedCall(const PreparedCall& call) {
  nativeInFlight = reinterpret_cast<std::uintptr_t>(&call);
  return host::nativeCall();
}
// The same for the fixed native at `index` (fixedIndex).
[[gnu::always_inline]] inline std::uint64_t* guardedOwnCall(std::size_t index) {
  nativeInFlight = index + 1;
  return host::nativeCall();
}
// A run of calls to one fixed native, with nothing else called between them (the four pad
// polls): the marker is stored once, by markOwnCalls(index), and each call of the run is
// againOwnCall, which stores nothing, as the marker already names its native.
[[gnu::always_inline]] inline void markOwnCalls(std::size_t index) { nativeInFlight = index + 1; }
[[gnu::always_inline]] inline std::uint64_t* againOwnCall() { return host::nativeCall(); }

}  // namespace corvantide
