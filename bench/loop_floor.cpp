/*
 * Flattens a call list into ready-made slots, then replays it as bare host operations for the
 * benchmarks to time against. floorOf does the signature lookups and text conversions once, and
 * the two run functions then only walk the arrays, so a Floor must stay alive and unchanged while
 * it is run. Only the player context is fetched during a run, afresh for each call.
 */
#include "bench/loop_floor.h"

#include <cstring>

#include "exec/conversion.h"
#include "exec/out_arguments.h"
#include "host/fixed_natives.h"
#include "host/host.h"
#include "natives/catalogue.h"

namespace corvantide::bench {

namespace {
// Copies the first four bytes, which on a little-endian machine are the low half: 0x100000005
// gives 5.
std::uint32_t low32(const std::uint64_t* slot) {
  std::uint32_t value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}
}  // namespace

Floor floorOf(const CallList& list) {
  Floor floor;
  for (const auto& call : list) {
    // Every hash in the list must have a signature loaded, since the result of find is
    // dereferenced at once.
    const auto declared = paramsOf(signatures.find(call.hash)->second);
    const auto& params = declared.params;
    // A call whose argument count differs from its signature gets no entry, so a run makes no host
    // operations for it.
    if (params.size() != call.args.size()) continue;
    auto& floorCall = floor.calls.emplace_back();
    floorCall.hash = call.hash;
    // An index, not a pointer, because slots may reallocate as it grows. Calls of two and then
    // three parameters get first 0, count 2 and first 2, count 3.
    floorCall.first = static_cast<std::uint32_t>(floor.slots.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      FloorSlot slot;
      const auto& text = call.args[i];
      const auto pointee = pointeeOf(declared, i);
      if (pointee != Pointee::none && isOutArgumentText(text)) {
        const auto fill = convertOutArgument(text, pointee).fill;
        slot.cell = true;
        slot.source = fill.source == SlotSource::vehicle ? FloorSlot::vehicle : FloorSlot::constant;
        slot.value = fill.value;
      } else if (params[i] == ParamType::CHAR) {
        // The slot keeps the address of the text, so texts is a deque: adding at its end never
        // moves the strings already there.
        slot.value = reinterpret_cast<std::uintptr_t>(floor.texts.emplace_back(text).c_str());
      } else if (params[i] == ParamType::PED || (params[i] == ParamType::ENTITY && text == "ped")) {
        slot.source = FloorSlot::ped;
      } else if (params[i] == ParamType::PLAYER ||
                 (params[i] == ParamType::ENTITY && text == "player")) {
        slot.source = FloorSlot::player;
      } else if (params[i] == ParamType::VEHICLE ||
                 (params[i] == ParamType::ENTITY && text == "vehicle")) {
        slot.source = FloorSlot::vehicle;
      } else {
        slot.value = convertArgument(text, params[i], {}).slot;
      }
      floor.slots.push_back(slot);
    }
    floorCall.count = static_cast<std::uint32_t>(params.size());
  }
  return floor;
}

namespace {
// The player context as a direct caller asks for it before each call: player, ped, vehicle.
struct FloorContext {
  std::uint32_t player, ped, vehicle;
};
// Each result is copied out before the next native starts, as a host may answer every call through
// the same slot.
[[gnu::always_inline]] inline FloorContext fetchContext() {
  host::nativeInit(playerId.hash);
  const auto player = low32(host::nativeCall());
  host::nativeInit(playerPedId.hash);
  const auto ped = low32(host::nativeCall());
  host::nativeInit(getVehiclePedIsIn.hash);
  host::nativePush64(ped);
  host::nativePush64(0);
  return {player, ped, low32(host::nativeCall())};
}
}  // namespace

void runFloor(const Floor& floor) {
  const auto* slots = floor.slots.data();
  for (const auto& call : floor.calls) {
    // Fetched even when no slot uses it, so that the operations match. The frame benchmark also
    // counts these playerId calls to tell which lists ran.
    const auto [player, ped, vehicle] = fetchContext();
    host::nativeInit(call.hash);
    for (const auto* slot = slots + call.first; slot != slots + call.first + call.count; ++slot) {
      switch (slot->source) {
        case FloorSlot::ped: host::nativePush64(ped); break;
        case FloorSlot::player: host::nativePush64(player); break;
        case FloorSlot::vehicle: host::nativePush64(vehicle); break;
        default: host::nativePush64(slot->value); break;
      }
    }
    host::nativeCall();
  }
}

namespace {
struct alignas(8) FloorCell {
  unsigned char bytes[outCellBytes];
};
// Placed as the plugin's cells are (a page start, each cell on a 1 KB boundary), so that where the
// linker happens to put the array cannot make the floor's zeroing slower or faster than the
// plugin's. Measured: the floor with its cells 0, 32 or 64 bytes past a cache line times the same.
struct alignas(4096) FloorCells {
  FloorCell cells[maxOutCells];
};
FloorCells floorCells;
}  // namespace

void runCellFloor(const Floor& floor) {
  const auto* slots = floor.slots.data();
  for (const auto& call : floor.calls) {
    const auto [player, ped, vehicle] = fetchContext();
    host::nativeInit(call.hash);
    std::size_t cells = 0;
    for (const auto* slot = slots + call.first; slot != slots + call.first + call.count; ++slot) {
      std::uint64_t value = slot->value;
      switch (slot->source) {
        case FloorSlot::ped: value = ped; break;
        case FloorSlot::player: value = player; break;
        case FloorSlot::vehicle: value = vehicle; break;
        default: break;
      }
      if (slot->cell) {
        // Numbering restarts with each call, so cells are reused and must be zeroed again. A call
        // may have at most maxOutCells cell slots.
        auto& cell = floorCells.cells[cells++];
        std::memset(cell.bytes, 0, sizeof cell.bytes);
        std::memcpy(cell.bytes, &value, sizeof value);
        value = reinterpret_cast<std::uintptr_t>(&cell);
      }
      host::nativePush64(value);
    }
    host::nativeCall();
  }
}

}  // namespace corvantide::bench
