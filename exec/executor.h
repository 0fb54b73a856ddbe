#pragma once
// Runs prepared call lists through the host: for each usable call, the player context,
// nativeInit, one push per argument and nativeCall.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "exec/conversion.h"
#include "exec/prepared.h"
#include "host/fixed_natives.h"
#include "natives/call_sections.h"

namespace corvantide {

// The player-context fetch made before every call a list makes, step by step: PLAYER_ID(),
// PLAYER_PED_ID(), then GET_VEHICLE_PED_IS_IN(ped, false). The executor makes exactly these host
// operations, in this order; the tools and tests that read a trace read it from here.
enum class ContextStepKind : std::uint8_t {
  init,      // nativeInit(hash)
  pushPed,   // nativePush64 of the ped answered before
  pushZero,  // nativePush64(0)
  call,      // nativeCall(); its low 32 bits are the context value `answer`
};
struct ContextStep {
  ContextStepKind kind = ContextStepKind::init;
  std::uint64_t hash = 0;                 // init and call: the native
  SlotSource answer = SlotSource::fixed;  // call: which context value the result is
};
inline constexpr std::array<ContextStep, 8> playerContextFetch{{
    {ContextStepKind::init, playerId.hash},
    {ContextStepKind::call, playerId.hash, SlotSource::player},
    {ContextStepKind::init, playerPedId.hash},
    {ContextStepKind::call, playerPedId.hash, SlotSource::ped},
    {ContextStepKind::init, getVehiclePedIsIn.hash},
    {ContextStepKind::pushPed},
    {ContextStepKind::pushZero},  // includeEntering: false
    {ContextStepKind::call, getVehiclePedIsIn.hash, SlotSource::vehicle},
}};

// Where a list run stopped: the call whose argument could not be converted. That call was begun
// (nativeInit and the pushes before the failing argument) but not invoked, and the calls after
// it in the list were not run.
struct CallFailure {
  std::size_t callIndex = 0;  // position in the list, skipped calls counted
  std::size_t argumentIndex = 0;
  ConversionError error;
};

// Where a list run stopped because the processor faulted inside a native, and the guard stopped
// it: in the call's own native (which was invoked; the call is set aside until the next load,
// PreparedCall::faulted), or in one of the plugin's fixed natives of the player-context fetch
// before it (`inFetch`; the call itself was not begun, and the frame's work ends there).
struct CallFault {
  // Position in the list, skipped calls counted. 32 bits, as the outcome is copied every frame
  // (a list longer than that stops being told apart past it).
  std::uint32_t callIndex = 0;
  bool inFetch = false;
};

// What one run of a list did: the calls it invoked (skipped ones are not counted; a call whose
// native faulted is), and where it stopped, if it did. Which calls were made follows from these
// and the prepared list: those not skipped, up to the failing or faulting call.
struct ListOutcome {
  std::uint64_t run = 0;  // the number of this run among all recorded runs, from 1; 0: none
  std::size_t callsInvoked = 0;
  std::optional<CallFailure> failure;
  std::optional<CallFault> fault;
};

// Runs each call of a prepared list in order; stops at the first call that cannot be converted,
// and at a fault inside a native (which sets that call aside in `list`).
ListOutcome runCallList(PreparedList& list);
// Runs the [HASH_LOOP] list. Inline, as the frame loop calls it every frame: the list by its
// fixed index, no call on the way to runCallList.
inline ListOutcome runLoopList() { return runCallList(preparedLists[listIndex(loopListId)]); }
// Runs the once-list of a button and level; a level outside 1 to 10 runs nothing.
ListOutcome runOnceList(Button button, int level);

}  // namespace corvantide
