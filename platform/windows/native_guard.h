#pragma once
// The guard around every native the plugin calls (native_guard.cpp): the loader's nativeCall in a
// frame of the plugin's own with a frame-based exception handler.
#include <cstdint>

#include "host/host.h"
#include "platform/windows/win32.h"

namespace corvantide::win {

// Calls the loader's `call` under the guard: its result slot, or nullptr when the processor
// faulted inside it and the guard stopped the fault (after host::nativeFaulted).
std::uint64_t* guardedCall(PUINT64 (*call)());

// Whether `record` is a fault the guard acts on, and what it says (host::FaultKind).
bool faultOf(const EXCEPTION_RECORD& record, host::NativeFault& fault);

}  // namespace corvantide::win
