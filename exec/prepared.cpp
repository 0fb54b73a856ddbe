#include "exec/prepared.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "config/text.h"
#include "exec/out_arguments.h"

namespace corvantide {

std::array<PreparedList, callListCount> preparedLists;

namespace {

// The NUL-terminated copies whose addresses CHAR arguments push: each a block of its own, so an
// address taken once stays valid until the copies are cleared, and they can be let go without
// asking for memory (a deque asks for a block even to be emptied). Sorted by address once the
// lists are prepared, for textCopyAt.
std::vector<std::unique_ptr<char[]>> textCopies;

std::uintptr_t addressOf(const std::unique_ptr<char[]>& copy) {
  return reinterpret_cast<std::uintptr_t>(copy.get());
}

std::uint64_t copyText(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);  // not zeroed: every byte is written
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  const auto address = addressOf(copy);
  textCopies.push_back(std::move(copy));
  return address;
}

// The parameter kinds of the call being prepared, kept from call to call and from load to load,
// so that a reload of the same file reads them into storage it already has.
ParamList declared;

void prepareCall(const NativeCall& call, PreparedList& prepared) {
  auto& out = prepared.calls.emplace_back();
  out.hash = call.hash;
  out.firstArgument = static_cast<std::uint32_t>(prepared.arguments.size());
  const auto found = signatures.find(call.hash);
  if (found != signatures.end()) readParamsOf(found->second, declared);
  if (found == signatures.end() || declared.params.size() != call.args.size()) {
    out.skipped = true;
    return;
  }
  const auto& list = declared;
  const auto& params = list.params;
  std::size_t cells = 0;  // "&" arguments of this call so far
  const auto stop = [&](const ConversionError& error) {
    out.stops = true;
    out.error = error;
  };
  for (std::size_t arg = 0; arg < params.size(); ++arg) {
    PreparedArgument argument;
    const auto& text = call.args[arg];
    if (const auto pointee = pointeeOf(list, arg);
        pointee != Pointee::none && isOutArgumentText(text)) {
      if (cells == maxOutCells) {
        stop(tooManyOutArguments);
        break;
      }
      const auto converted = convertOutArgument(text, pointee);
      if (converted.error) {
        stop(*converted.error);
        break;
      }
      argument = {converted.fill.source, static_cast<std::uint8_t>(cells++), converted.fill.value};
      out.fillsCells = true;
    } else if (params[arg] == ParamType::CHAR) {
      argument.value = copyText(text);
    } else {
      const auto converted = convertArgument(text, params[arg]);
      if (converted.error) {
        stop(*converted.error);
        break;  // the arguments after it are never pushed
      }
      argument.source = converted.source;
      argument.value = converted.value;
    }
    if (out.numberForPointer == PreparedCall::noArgument && arg < PreparedCall::noArgument &&
        pushesNumberForPointer(list, argument, arg))
      out.numberForPointer = static_cast<std::uint8_t>(arg);
    prepared.arguments.push_back(argument);
    ++out.pushCount;
  }
}

}  // namespace

const PreparedList& preparedList(ListId id) { return preparedLists[listIndex(id)]; }

void prepareCallLists() {
  guardOutCells();  // once per process, before any list with "&" arguments can run
  clearPreparedLists();
  forEachCallList([](ListId id, const CallList& list) {
    auto& prepared = preparedLists[listIndex(id)];
    prepared.calls.reserve(list.size());
    std::size_t arguments = 0;
    for (const auto& call : list) arguments += call.args.size();
    prepared.arguments.reserve(arguments);
    for (const auto& call : list) prepareCall(call, prepared);
  });
  std::sort(textCopies.begin(), textCopies.end(),
            [](const auto& a, const auto& b) { return addressOf(a) < addressOf(b); });
}

void clearPreparedLists() noexcept {
  // Emptied, not freed, as the call lists are: a reload of the same file prepares into the same
  // storage. The text copies go.
  for (auto& prepared : preparedLists) {
    prepared.calls.clear();
    prepared.arguments.clear();
  }
  textCopies.clear();
}

void releasePreparedLists() noexcept {
  // Moving from empty vectors frees the storage and asks for none.
  for (auto& prepared : preparedLists) prepared = PreparedList{};
  std::vector<std::unique_ptr<char[]>>().swap(textCopies);
  declared = ParamList{};
}

bool pushesNumberForPointer(const ParamList& params, const PreparedArgument& argument,
                            std::size_t index) {
  return index < params.params.size() && params.params[index] != ParamType::CHAR &&
         argument.cell == PreparedArgument::noCell && pointeeOf(params, index) != Pointee::none;
}

void numberPreparedLines(std::string_view fileText) {
  // Each list is in file order: the lists' next calls are merged through a small heap (the
  // earliest line on top), so the text is counted once, front to back, up to the last call.
  struct Next {
    std::size_t lineStart;
    std::size_t list;
    std::size_t call;
  };
  std::array<Next, callListCount> heap{};
  std::size_t size = 0;
  const auto later = [](const Next& a, const Next& b) { return a.lineStart > b.lineStart; };
  const auto push = [&](std::size_t list, std::size_t call) {
    const auto& calls = callList(listAt(list));
    if (call >= calls.size() || call >= preparedLists[list].calls.size()) return;
    heap[size++] = {calls[call].lineStart, list, call};
    std::push_heap(heap.begin(), heap.begin() + static_cast<std::ptrdiff_t>(size), later);
  };
  for (std::size_t list = 0; list < callListCount; ++list) push(list, 0);
  LineCounter lines(fileText);
  while (size > 0) {
    std::pop_heap(heap.begin(), heap.begin() + static_cast<std::ptrdiff_t>(size), later);
    const auto next = heap[--size];
    const auto line = lines.lineOf(next.lineStart);
    preparedLists[next.list].calls[next.call].line =
        line > UINT32_MAX ? 0 : static_cast<std::uint32_t>(line);
    push(next.list, next.call + 1);
  }
}

const char* textCopyAt(std::uint64_t address) {
  const auto found = std::lower_bound(
      textCopies.begin(), textCopies.end(), address,
      [](const auto& copy, std::uint64_t wanted) { return addressOf(copy) < wanted; });
  return found != textCopies.end() && addressOf(*found) == address ? found->get() : nullptr;
}

}  // namespace corvantide
