#pragma once
// The call lists as the executor runs them. Every call of the 41 lists is prepared once per load:
// its signature looked up, its argument count checked, and each argument converted into what
// will be pushed. A frame then only walks this data.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "exec/conversion.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"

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
  // No signature, or an argument count other than the parameter count: no host call at all. Also
  // set, with `faulted`, on a call whose native faulted: it is set aside until the next load.
  bool skipped = false;
  // An argument cannot be converted: the call is begun, the arguments before it pushed, and it is
  // never invoked; the rest of the list is dropped.
  bool stops = false;
  // Some argument is an "&" out-argument: the executor fills cells for this call.
  bool fillsCells = false;
  // The processor faulted inside this call's native and the guard stopped it (set by the
  // executor during a run, never by the preparation): skipped from then on, until the next load.
  bool faulted = false;
  std::uint32_t firstArgument = 0;  // position of its first argument in PreparedList::arguments
  std::uint32_t pushCount = 0;      // arguments pushed: all, or those before the failing one
  ConversionError error;            // when `stops`: why argument `pushCount` fails
  // The first argument that pushes a plain number for a pointer parameter
  // (pushesNumberForPointer), the likely cause of a fault in the call; noArgument for none.
  static constexpr std::uint8_t noArgument = 0xFF;
  std::uint8_t numberForPointer = noArgument;
  // The call's line in the file (from 1; 0: not numbered, or past 2^32 - 1), given by
  // numberPreparedLines at the load, for what a fault of the call reports.
  std::uint32_t line = 0;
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

// Whether `argument`, the one of parameter `index` of a call whose parameter kinds are `params`,
// pushes a plain number where the parameter is a pointer: the native takes the number for an
// address (a text's copy and an "&" cell are addresses the plugin made).
bool pushesNumberForPointer(const ParamList& params, const PreparedArgument& argument,
                            std::size_t index);

// Calls f(index, made) for each call of `list` in order: `made` says whether the call is made each
// time the list runs (neither skipped, nor the call whose argument stops the list, nor after it).
template <class F>
void forEachCallFate(const PreparedList& list, F&& f) {
  bool stopped = false;
  for (std::size_t index = 0; index < list.calls.size(); ++index) {
    const auto& call = list.calls[index];
    f(index, !stopped && !call.skipped && !call.stops);
    stopped = stopped || call.stops;
  }
}

// Gives every prepared call the number of its line in `fileText`, the text the call lists were
// read from (their lineStart offsets). One pass over the text up to the last call's line, the
// lists walked side by side (each is in file order); allocates nothing.
void numberPreparedLines(std::string_view fileText);

// The text copy that starts at a pushed address, or nullptr when no text copy of the prepared
// lists starts there (a host that records what a native got reads texts through this, never
// through a number a player wrote, whatever the catalogue declares the parameter to be).
const char* textCopyAt(std::uint64_t address);

}  // namespace corvantide
