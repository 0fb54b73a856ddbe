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
#include <cstring>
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

// The cells: one static block, each cell on a 1 KB boundary, so filling costs no allocation. Each
// cell holds the largest record a native of the default catalogue is known to write through one
// pointer, with a wide margin: GET_DLC_WEAPON_DATA fills 312 bytes (seven 8-byte fields, then four
// 64-byte labels); the other DLC, shop, tattoo and head-blend records and the network handles and
// crew descriptions are 80 to 312 bytes; GET_PED_NEARBY_VEHICLES and GET_PED_NEARBY_PEDS fill a
// count and that many 8-byte places (countFirstBytes). A Vector3 takes 24 bytes, a text buffer what
// the native writes. The cells are numbered within one call (its first "&" argument uses cell 0,
// ...) and reused by the next call: a cell is only needed until the nativeCall of its call returns,
// and it is filled again before the next. So the block does not grow with the file, and a call
// may have at most maxOutCells "&" arguments, the largest argument count of the default catalogue
// (32; its largest count of pointer parameters is 8).
inline constexpr std::size_t outCellBytes = 1024;
inline constexpr std::size_t maxOutCells = 32;
struct alignas(8) OutCell {
  unsigned char bytes[outCellBytes];
};

// After the last cell comes a guard: one page that holds nothing of the plugin's. The block is
// page-aligned and the cells fill whole pages, so the guard is a page of its own, which
// guardOutCells asks the host to make read-only. A native that writes a little past the last
// cell writes into nothing the plugin uses; one that writes further fails at the guard's first
// byte instead of reaching the plugin's lists and settings.
inline constexpr std::size_t outGuardBytes = 4096;
static_assert(outCellBytes % 8 == 0 && outCellBytes * maxOutCells % outGuardBytes == 0);

// The cells and, right after them, the guard: one static block (out_arguments.cpp). Declared here
// so that filling a cell compiles inline where the executor pushes, with the block's alignment
// known: the compiler then zeroes a cell in whole words from its first byte, a 1 KB boundary.
// Through a pointer whose alignment it cannot see it zeroes from 8 bytes in, which measured
// slower.
struct alignas(outGuardBytes) OutCellBlock {
  OutCell cells[maxOutCells];
  unsigned char guard[outGuardBytes];
};
extern OutCellBlock outCellBlock;

// Asks the host, once per process, to make the guard page read-only (host::makeReadOnly); later
// calls do nothing. Returns whether the guard is read-only. The load calls it before any list
// runs; the cells work the same without it.
bool guardOutCells();
// The guard's bytes (zeros, read-only once guarded), for tests and hosts that check the layout.
const unsigned char* outGuard();

// The error for a call's "&" argument number maxOutCells and beyond (counted from 0).
inline constexpr ConversionError tooManyOutArguments{NumberReading::signedInteger,
                                                     ReadStatus::invalid, ErrorPlace::outTooMany};

// Fills cell `index` (below maxOutCells) for the call about to be made: zeroes it and writes
// `slot` (a fill's value for this call, see cellValue) as a pushed slot would hold it. Returns the
// address to push, valid until the cell is filled again.
inline std::uint64_t fillOutCell(std::size_t index, std::uint64_t slot) {
  auto& cell = outCellBlock.cells[index];
  std::memset(cell.bytes, 0, sizeof cell.bytes);
  std::memcpy(cell.bytes, &slot, sizeof slot);
  return reinterpret_cast<std::uintptr_t>(&cell);
}

// The cell at a pushed address, or nullptr when the address is not the start of a cell (a host
// that records what a native got reads through this, never through a number a player wrote).
const OutCell* outCellAt(std::uint64_t address);
// How many bytes of its cell lie at and after `address`: 0 when the address is not inside a
// cell (a number a player wrote, or the guard). A host reads at most that many bytes there.
std::size_t outCellRoomAt(std::uint64_t address);

// Natives that read the number of places from the first 8-byte place of their pointer and fill
// that many 8-byte places after it: GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs) and
// GET_PED_NEARBY_PEDS(Ped ped, Any* sizeAndPeds, int ignore), known by their hashes. Whether
// parameter `index` of the native `hash` is such a count-first pointer.
bool takesCountFirst(NativeHash hash, std::size_t index);
// What such a native writes for a count: the count's place and `count` places after it.
inline constexpr std::uint64_t countFirstBytes(std::uint64_t count) { return 8 + 8 * count; }
// The largest count whose places fit one cell (127).
inline constexpr std::uint64_t maxCountInCell = (outCellBytes - 8) / 8;
static_assert(countFirstBytes(maxCountInCell) <= outCellBytes);

// How many bytes an "&" argument `fill` for parameter `index` of `hash` asks the native to write,
// where that is known before the call: for a count-first pointer given a number, the count's
// place and that many places after it (the cell holds the number's low 32 bits and zeros, so
// "&-1" asks for 4294967295 places). Nothing for every other pointer, and for a count taken from
// the player context (known only at the call).
std::optional<std::uint64_t> outArgumentBytes(NativeHash hash, std::size_t index,
                                              const CellFill& fill);

}  // namespace corvantide
