#include "exec/executor.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "exec/guard.h"
#include "exec/out_arguments.h"
#include "host/host.h"

namespace corvantide {

namespace {

std::uint32_t low32(const std::uint64_t* result) {
  std::uint32_t value = 0;
  if (result != nullptr) std::memcpy(&value, result, sizeof value);  // first 4 bytes of the slot
  return value;
}

// The position in fixedNatives of a context step's native (constexpr, not consteval: clang
// does not take it as a consteval call inside the step's template); evaluated into a constant.
constexpr std::size_t contextNative(std::uint64_t hash) {
  for (std::size_t i = 0; i < fixedNatives.size(); ++i)
    if (fixedNatives[i].hash == hash) return i;
  std::abort();  // not a constant expression: a compile error where it is evaluated
}

// One step of the context fetch, worked out at compile time: no loop or branch over the steps.
// False when its native faulted: the fetch ends there.
template <std::size_t index>
[[gnu::always_inline]] inline bool makeContextStep(PlayerContext& context) {
  constexpr auto step = playerContextFetch[index];
  if constexpr (step.kind == ContextStepKind::init) {
    host::nativeInit(step.hash);
  } else if constexpr (step.kind == ContextStepKind::pushPed) {
    host::nativePush64(context.ped);
  } else if constexpr (step.kind == ContextStepKind::pushZero) {
    host::nativePush64(0);
  } else {
    constexpr auto native = contextNative(step.hash);
    const auto* result = guardedOwnCall(native);
    if (result == nullptr) [[unlikely]]
      return false;
    const auto value = low32(result);
    if constexpr (step.answer == SlotSource::player) context.player = value;
    if constexpr (step.answer == SlotSource::ped) context.ped = value;
    if constexpr (step.answer == SlotSource::vehicle) context.vehicle = value;
  }
  return true;
}

template <std::size_t... index>
[[gnu::always_inline]] inline bool fetchSteps(PlayerContext& context,
                                              std::index_sequence<index...>) {
  return (makeContextStep<index>(context) && ...);
}

// The player context into `context`; false when one of its natives faulted. Inline at every
// level: out of line (g++ -O2), the context goes through memory, a dozen instructions a call.
[[gnu::always_inline]] inline bool fetchPlayerContext(PlayerContext& context) {
  return fetchSteps(context, std::make_index_sequence<playerContextFetch.size()>());
}

// The arguments of a call with "&" out-arguments: each cell is filled afresh for every call (the
// native may have written into it last time) and its address pushed. Inline in the list's loop,
// as the fill is in it: a call out and back per call and per cell measured a few percent of a
// list of such calls.
[[gnu::always_inline]] inline void pushWithCells(const PreparedArgument* argument,
                                                 const PreparedArgument* end, CallSlots& slots) {
  for (; argument != end; ++argument) {
    auto slot = slots(argument->source, argument->value);
    if (argument->cell != PreparedArgument::noCell) slot = fillOutCell(argument->cell, slot);
    host::nativePush64(slot);
  }
}

// Whether `call` is of the common kind: usable, converts every argument and has no "&" cell.
// Its four flags are adjacent bytes, read as one word: one test a call, where the three flags
// the run reads would be three.
bool plainCall(const PreparedCall& call) {
  static_assert(offsetof(PreparedCall, stops) == offsetof(PreparedCall, skipped) + 1 &&
                offsetof(PreparedCall, fillsCells) == offsetof(PreparedCall, skipped) + 2 &&
                offsetof(PreparedCall, faulted) == offsetof(PreparedCall, skipped) + 3);
  std::uint32_t flags = 0;
  std::memcpy(&flags,
              reinterpret_cast<const unsigned char*>(&call) + offsetof(PreparedCall, skipped),
              sizeof flags);
  return flags == 0;
}

// What one call of a run did.
enum class CallEnd : std::uint8_t { next, stopped, faulted, fetchFaulted };

// One usable call: the player context, nativeInit, its pushes and, unless it stops, nativeCall.
// `plain` (plainCall) is known when compiled, so the common kind tests none of its flags.
template <bool plain>
[[gnu::always_inline]] inline CallEnd runCall(PreparedCall& call, const PreparedArgument* arguments,
                                              std::size_t& invoked) {
  // Fetched for every call: an earlier call may have changed the character or its vehicle.
  PlayerContext context;
  if (!fetchPlayerContext(context)) [[unlikely]]
    return CallEnd::fetchFaulted;
  CallSlots slots(context);
  host::nativeInit(call.hash);
  const auto* argument = arguments + call.firstArgument;
  const auto* end = argument + call.pushCount;
  if (!plain && call.fillsCells) {
    pushWithCells(argument, end, slots);
  } else {
    for (; argument != end; ++argument)
      host::nativePush64(slots(argument->source, argument->value));
  }
  if (!plain && call.stops) return CallEnd::stopped;  // begun, never invoked; the rest is dropped
  ++invoked;
  if (guardedCall(call) == nullptr) [[unlikely]] {
    // The fault's line is in the log already (written at the fault); the line is set aside
    // until the next load, as a line that faults once would fault every time it runs.
    call.faulted = true;
    call.skipped = true;
    return CallEnd::faulted;
  }
  return CallEnd::next;
}

}  // namespace

ListOutcome runCallList(PreparedList& list) {
  // Walked by pointers read once and counted in a local: nothing a native does changes the
  // prepared lists, but the compiler cannot know that across the host's calls, and would read the
  // list's size back and update the outcome in memory after each of them.
  const auto* arguments = list.arguments.data();
  auto* first = list.calls.data();
  auto* last = first + list.calls.size();
  std::size_t invoked = 0;
  ListOutcome outcome;
  for (auto* call = first; call != last; ++call) {
    CallEnd end;
    if (plainCall(*call)) [[likely]] {
      end = runCall<true>(*call, arguments, invoked);
    } else {
      if (call->skipped) continue;
      end = runCall<false>(*call, arguments, invoked);
    }
    if (end == CallEnd::next) [[likely]]
      continue;
    const auto index = static_cast<std::size_t>(call - first);
    if (end == CallEnd::stopped)
      outcome.failure = CallFailure{index, call->pushCount, call->error};
    else
      outcome.fault = CallFault{static_cast<std::uint32_t>(index), end == CallEnd::fetchFaulted};
    break;
  }
  outcome.callsInvoked = invoked;
  return outcome;
}

ListOutcome runOnceList(Button button, int level) {
  if (level < 1 || level > maxLevel) return {};
  return runCallList(preparedLists[listIndex(onceListId(button, level))]);
}

}  // namespace corvantide
