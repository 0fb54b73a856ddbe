/*
 * Turns the text of an "&" argument into what its cell will hold, and tells from a pushed address
 * which cell it falls in. convertOutArgument does the text work once and leaves a CellFill;
 * cellValue resolves that fill against the player context of a given call. The address lookups and
 * the guard work on the one static block that the calls share.
 */
#include "exec/out_arguments.h"

#include <cstddef>
#include <cstring>

#include "host/host.h"
#include "natives/text.h"

namespace corvantide {

OutCellBlock outCellBlock;
// No padding may come between the last cell and the guard, so a write running off the last cell
// meets the guard's first byte.
static_assert(offsetof(OutCellBlock, guard) == sizeof(OutCell) * maxOutCells);

namespace {

auto& outCells = outCellBlock.cells;

// `index` is the parameter's position from 0, so 1 is the second parameter.
struct CountFirstPointer {
  NativeHash hash;
  std::size_t index;
};
constexpr CountFirstPointer countFirstPointers[] = {
    {0xCFF869CBFA210D82, 1},  // GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)
    {0x23F8F5FC7E8C4A6B, 1},  // GET_PED_NEARBY_PEDS(Ped ped, Any* sizeAndPeds, int ignore)
};

}  // namespace

bool isOutArgumentText(std::string_view text) {
  text = trimBlanks(text);
  return !text.empty() && text.front() == '&';
}

OutArgumentConversion convertOutArgument(std::string_view text, Pointee pointee) {
  OutArgumentConversion result;
  text = trimBlanks(text);
  if (!text.empty() && text.front() == '&') text.remove_prefix(1);
  const auto value = trimBlanks(text);
  if (value.empty()) return result;  // "&" alone: a zeroed cell
  ParamType kind = ParamType::INT;
  switch (pointee) {
    case Pointee::floatValue: kind = ParamType::FLOAT; break;
    case Pointee::boolValue: kind = ParamType::BOOL; break;
    case Pointee::hashValue: kind = ParamType::HASH; break;
    case Pointee::handle: kind = ParamType::ENTITY; break;  // numbers and the context words
    case Pointee::vector3:
    case Pointee::text:
    case Pointee::other:
    case Pointee::none:
    default:
      // Reached only with a value after the "&", since "&" alone has already returned a zeroed
      // cell for these pointees too.
      result.error = ConversionError{NumberReading::signedInteger, ReadStatus::invalid,
                                     ErrorPlace::outTakesNoValue};
      return result;
  }
  const auto converted = convertArgument(value, kind);
  if (converted.error) {
    result.error = *converted.error;
    // The reading and status of the inner error stay; only the place changes, to show that the
    // value after the "&" failed.
    result.error->place = ErrorPlace::outValue;
  } else {
    // The cast keeps the low 32 bits, so "&-1" fills 4294967295.
    result.fill = {static_cast<std::uint32_t>(converted.value), converted.source};
  }
  return result;
}

std::uint32_t cellValue(const CellFill& fill, const PlayerContext& context) {
  return static_cast<std::uint32_t>(slotFor(fill.source, fill.value, context));
}

bool guardOutCells() {
  // The static keeps the first answer, so a refusal is not tried again either.
  static const bool guarded = host::makeReadOnly(outCellBlock.guard, sizeof outCellBlock.guard);
  return guarded;
}

const unsigned char* outGuard() { return outCellBlock.guard; }

const OutCell* outCellAt(std::uint64_t address) {
  // Compared as numbers: a player's number is no pointer into the block.
  const auto first = reinterpret_cast<std::uintptr_t>(&outCells[0]);
  // This range test must come before the subtraction below, which would wrap for a smaller
  // address. The guard lies outside `outCells` and is refused.
  if (address < first || address >= first + sizeof outCells) return nullptr;
  if ((address - first) % sizeof(OutCell) != 0) return nullptr;
  return &outCells[(address - first) / sizeof(OutCell)];
}

std::size_t outCellRoomAt(std::uint64_t address) {
  const auto first = reinterpret_cast<std::uintptr_t>(&outCells[0]);
  if (address < first || address >= first + sizeof outCells) return 0;
  // An address 1000 bytes into a cell leaves 24; the start of a cell leaves all 1024.
  return sizeof(OutCell) - (address - first) % sizeof(OutCell);
}

bool takesCountFirst(NativeHash hash, std::size_t index) {
  for (const auto& pointer : countFirstPointers)
    if (pointer.hash == hash && pointer.index == index) return true;
  return false;
}

std::optional<std::uint64_t> outArgumentBytes(NativeHash hash, std::size_t index,
                                              const CellFill& fill) {
  if (!takesCountFirst(hash, index) || fill.source != SlotSource::fixed) return std::nullopt;
  // "&127" gives 8 + 8 * 127 = 1024 bytes, exactly one cell.
  return countFirstBytes(fill.value);
}

}  // namespace corvantide
