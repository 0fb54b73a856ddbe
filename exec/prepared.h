#pragma once
// The call lists as the executor runs them. Every call of the 41 lists is prepared once per load:
// its signature looked up, its argument count checked, and each argument converted into what
// will be pushed. A frame then only walks this data.
#include <array>
#include <cstdint>
#include <vector>

#include "exec/conversion.h"
#include "natives/call_sections.h"

namespace corvantide {

// One argument as it will be pushed: a fixed slot (a number, a hash, or the address of the text
// copy of a CHAR argument), or one of the context values fetched just before the call. An "&"
// argument for a pointer parameter pushes instead the address of one of the out-argument cells,
// filled just before the call with what would otherwise be the slot.
struct PreparedArgument {
  static constexpr std::uint8_t noCell = 0xFF;
  SlotSource source = SlotSource::fixed;
  std::uint8_t cell = noCell;  // the out-argument cell, numbered within the call, or noCell
  std::uint64_t value = 0;     // the slot (or the cell's value) when `source` is fixed
};

struct PreparedCall {
  NativeHash hash = 0;
  // No signature, or an argument count other than the parameter count: no host call at all.
  bool skipped = false;
  // An argument cannot be converted: the call is begun, the arguments before it pushed, and it is
  // never invoked; the rest of the list is dropped.
  bool stops = false;
  // Some argument is an "&" out-argument: the executor fills cells for this call.
  bool fillsCells = false;
  std::uint32_t firstArgument = 0;  // position of its first argument in PreparedList::arguments
  std::uint32_t pushCount = 0;      // arguments pushed: all, or those before the failing one
  ConversionError error;            // when `stops`: why argument `pushCount` fails
};

struct PreparedList {
  std::vector<PreparedCall> calls;  // one per call of the list, in list order
  std::vector<PreparedArgument> arguments;
};

// The 41 prepared lists, by listIndex.
extern std::array<PreparedList, callListCount> preparedLists;
const PreparedList& preparedList(ListId id);

// Prepares the 41 lists from the lists and the catalogue as they stand now, replacing what was
// prepared before. Text copies made by the previous preparation are released; the new ones stay
// valid, at fixed addresses, until the next preparation or clearPreparedLists.
void prepareCallLists();
// Empties the prepared lists (keeping their storage, as the call lists keep theirs, so a reload
// of the same file prepares into it) and releases the text copies. Allocates nothing.
void clearPreparedLists() noexcept;
// Empties the prepared lists and gives back their memory and the text copies'. Allocates nothing,
// so it is safe where memory has run out.
void releasePreparedLists() noexcept;

// The text copy that starts at a pushed address, or nullptr when no text copy of the prepared
// lists starts there (a host that records what a native got reads texts through this, never
// through a number a player wrote, whatever the catalogue declares the parameter to be).
const char* textCopyAt(std::uint64_t address);

}  // namespace corvantide
