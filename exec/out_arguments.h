#pragma once
// Out-arguments: an argument written "&", or "&" and a value, for a pointer parameter gives the
// native the address of a cell that the plugin fills before the call, in place of a number the
// native would take for an address. The cell holds the value as a slot would hold it (the low 32
// bits, the rest zero); "&" alone gives a zeroed cell.
//
// Reading the text (once, when a call list is prepared) and filling the cell (before every call)
// are separate: a cell may be given "ped", "player" or "vehicle", which are fetched for each call,
// and a native may have written into the cell the last time it ran.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "exec/conversion.h"
#include "natives/catalogue.h"

namespace corvantide {

// Whether an argument text is an "&" form: its first byte after leading blanks is "&".
bool isOutArgumentText(std::string_view text);

// What one "&" argument writes into its cell before each call: a fixed value, or one of the
// player-context values of that call, as for an argument slot.
struct CellFill {
  std::uint32_t value = 0;  // for fixed: the low 32 bits of the cell ("&" alone: 0)
  SlotSource source = SlotSource::fixed;
  friend bool operator==(const CellFill&, const CellFill&) = default;
};

struct OutArgumentConversion {
  CellFill fill;
  std::optional<ConversionError> error;
};

// Reads an "&" form (isOutArgumentText) for a parameter that points to `pointee` (not none).
// Blanks after the "&" are skipped. "&" alone fills a zeroed cell for every pointee. A value is
// read as the argument of the matching kind would be: float* as FLOAT, BOOL* as BOOL, Hash* as
// HASH (names are hashed), the handle pointees as ENTITY (numbers, or the context words), by
// convertArgument itself. Vector3*, char* and pointees of unknown layout take "&" alone; a value
// for them is an error.
OutArgumentConversion convertOutArgument(std::string_view text, Pointee pointee);

// The value a fill puts into its cell for a call made in `context`.
std::uint32_t cellValue(const CellFill& fill, const PlayerContext& context);

// The cells: one static block, 8-byte aligned, so filling costs no allocation. Every cell is large
// enough for any pointee: a Vector3 as the host lays it out (three floats, each in 8 bytes) and a
// text buffer of 256 bytes. The cells are numbered within one call (its first "&" argument uses
// cell 0, ...) and reused by the next call: a cell is only needed until the nativeCall of its call
// returns, and it is filled again before the next. So the block does not grow with the file, and
// a call may have at most maxOutCells "&" arguments, the largest argument count of the default
// catalogue (32; its largest count of pointer parameters is 8).
inline constexpr std::size_t outCellBytes = 256;
inline constexpr std::size_t maxOutCells = 32;
struct alignas(8) OutCell {
  unsigned char bytes[outCellBytes];
};

// The error for a call's "&" argument number maxOutCells and beyond (counted from 0).
inline constexpr ConversionError tooManyOutArguments{NumberReading::signedInteger,
                                                     ReadStatus::invalid, ErrorPlace::outTooMany};

// Fills cell `index` (below maxOutCells) for the call about to be made: zeroes it and writes
// `slot` (a fill's value for this call, see cellValue) as a pushed slot would hold it. Returns the
// address to push, valid until the cell is filled again.
std::uint64_t fillOutCell(std::size_t index, std::uint64_t slot);

// The cell at a pushed address, or nullptr when the address is not the start of a cell (a host
// that records what a native got reads through this, never through a number a player wrote).
const OutCell* outCellAt(std::uint64_t address);

}  // namespace corvantide
