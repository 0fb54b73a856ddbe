#include "exec/out_arguments.h"

#include <cstring>

namespace corvantide {

namespace {

OutCell outCells[maxOutCells];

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
    case Pointee::handle:
      kind = ParamType::ENTITY;
      // The context words name a value of each call, not of this reading.
      switch (contextWord(value)) {
        case ContextWord::ped: result.fill.source = CellSource::ped; return result;
        case ContextWord::player: result.fill.source = CellSource::player; return result;
        case ContextWord::vehicle: result.fill.source = CellSource::vehicle; return result;
        case ContextWord::none: break;
      }
      break;
    case Pointee::vector3:
    case Pointee::text:
    case Pointee::other:
    case Pointee::none:
    default:
      result.error = ConversionError{NumberReading::signedInteger, ReadStatus::invalid,
                                     ErrorPlace::outTakesNoValue};
      return result;
  }
  const auto converted = convertArgument(value, kind, PlayerContext{});
  if (converted.error) {
    result.error = *converted.error;
    result.error->place = ErrorPlace::outValue;
  } else {
    result.fill.value = static_cast<std::uint32_t>(converted.slot);
  }
  return result;
}

std::uint32_t cellValue(const CellFill& fill, const PlayerContext& context) {
  switch (fill.source) {
    case CellSource::ped: return context.ped;
    case CellSource::player: return context.player;
    case CellSource::vehicle: return context.vehicle;
    case CellSource::fixed:
    default: return fill.value;
  }
}

std::uint64_t fillOutCell(std::size_t index, const CellFill& fill, const PlayerContext& context) {
  auto& cell = outCells[index];
  std::memset(cell.bytes, 0, sizeof cell.bytes);
  const std::uint64_t slot = cellValue(fill, context);  // as a pushed slot holds it
  std::memcpy(cell.bytes, &slot, sizeof slot);
  return reinterpret_cast<std::uintptr_t>(&cell);
}

const OutCell* outCellAt(std::uint64_t address) {
  // Compared as numbers: a player's number is no pointer into the block.
  const auto first = reinterpret_cast<std::uintptr_t>(&outCells[0]);
  if (address < first || address >= first + sizeof outCells) return nullptr;
  if ((address - first) % sizeof(OutCell) != 0) return nullptr;
  return &outCells[(address - first) / sizeof(OutCell)];
}

}  // namespace corvantide
