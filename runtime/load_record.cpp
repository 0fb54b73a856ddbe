#include "runtime/load_record.h"

#include <algorithm>
#include <functional>

#include "config/text.h"
#include "exec/prepared.h"
#include "findings/quote.h"
#include "natives/catalogue.h"

namespace corvantide {

LoadRecord loadRecord;

std::size_t LoadRecord::linesNotUsed() const {
  std::size_t count = deadHeaders;
  for (const auto& list : lists) count += list.setAside;
  return count;
}

namespace {

constexpr std::size_t noList = callListCount;

std::size_t offsetIn(std::string_view fileText, std::string_view piece) {
  const auto start = reinterpret_cast<std::uintptr_t>(fileText.data());
  const auto at = reinterpret_cast<std::uintptr_t>(piece.data());
  return at < start ? 0 : std::min<std::size_t>(at - start, fileText.size());
}

// Counts a message of `kind` in list slot `slot`, and keeps it while fewer than
// recordShownPerKind of its kind were seen there. `words` (which points into `fileText`) is
// called only then: a line that is only counted costs no reading and no wording. A message that
// finds no memory is lost, never its count: the walk goes on, and the record says it is incomplete.
template <class Words>
void addItem(std::string_view fileText, std::size_t slot, SetAside kind, std::size_t lineStart,
             Words words) {
  if (loadRecord.seen[slot][static_cast<std::size_t>(kind)]++ >= recordShownPerKind) return;
  try {
    Wording wording = words();
    loadRecord.items.push_back({lineStart, offsetIn(fileText, wording.at), 0, 0, wording.level,
                                std::move(wording.text), std::move(wording.detail), 0,
                                static_cast<std::uint8_t>(slot), kind});
  } catch (...) {
    loadRecord.incomplete = true;
  }
}

// The line of the file text that begins at `lineStart`, without its line end.
std::string_view lineAt(std::string_view fileText, std::size_t lineStart) {
  lineStart = std::min(lineStart, fileText.size());
  auto line = fileText.substr(lineStart);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The parameter text of the catalogue entry that gave `hash` its signature (empty: none).
std::string_view declaredParams(NativeHash hash) {
  const auto found = signatures.find(hash);
  return found == signatures.end() ? std::string_view{} : found->second.paramText;
}

// Piece `index` (0-based) of a text split by `each`, or the empty view.
template <class Each>
std::string_view pieceAt(std::string_view text, std::size_t index, Each each) {
  std::string_view found;
  std::size_t i = 0;
  each(text, [&](std::string_view piece) {
    if (i++ == index) found = piece;
  });
  return found;
}

// A whole-record step: memory running out while recording loses messages, never the load.
template <class Step>
void recording(Step step) {
  try {
    step();
  } catch (...) {
    loadRecord.incomplete = true;
  }
}

}  // namespace

void beginLoadRecord(LoadReason reason, std::uint32_t tick) {
  auto& r = loadRecord;
  const auto number = r.number + 1;
  r.items.clear();
  r.keyName.clear();
  auto items = std::move(r.items);
  auto keyName = std::move(r.keyName);
  r = LoadRecord{};
  r.items = std::move(items);
  r.keyName = std::move(keyName);
  r.number = number;
  r.reason = reason;
  r.tick = tick;
}

void recordSettings(std::string_view fileText, const SettingsRead& read, const KeyName& key) {
  recording([&] {
    const auto at = [&](std::string_view piece) { return offsetIn(fileText, piece); };
    if (!read.keyName.line.empty()) {
      loadRecord.keyNameGiven = true;
      loadRecord.keyName = escaped(read.keyName.value);
      if (auto message =
              keyNameMessage(read.keyName.line, read.keyName.value, key, "your keyboard layout"))
        addItem(fileText, noList, SetAside::setting, at(read.keyName.line),
                [&] { return *message; });
    }
    for (std::size_t i = 0; i < switchKeyCount; ++i) {
      const auto& line = read.switches[i];
      if (line.line.empty()) continue;
      const auto kind = static_cast<SettingsLineKind>(
          static_cast<std::size_t>(SettingsLineKind::defaultEnabled) + i);
      if (auto message = switchValueMessage(kind, line.line, line.value))
        addItem(fileText, noList, SetAside::setting, at(line.line), [&] { return *message; });
    }
  });
}

void RecordingObserver::lineNotAdded(std::size_t lineStart, std::string_view trimmedLine,
                                     const CallLine& line, ListId list) {
  if (looksLikeRemark(trimmedLine)) return;
  ++loadRecord.lists[listIndex(list)].setAside;
  recording([&] {
    if (line.kind == CallLineKind::noParentheses) {
      addItem(fileText_, listIndex(list), SetAside::noCall, lineStart, [&] {
        // A native's name alone: the words show its parameters.
        std::optional<std::string_view> declared;
        if (const auto found = names.find(trimmedLine); found != names.end())
          declared = declaredParams(found->second);
        return missingParenthesesMessage(trimmedLine, declared);
      });
      return;
    }
    addItem(fileText_, listIndex(list), SetAside::unknownName, lineStart,
            [&] { return unknownNativeMessage(trimmedLine, line); });
  });
}

void RecordingObserver::headerSelectsNothing(std::size_t lineStart, std::string_view trimmedLine,
                                             const SectionHeader& header) {
  // Counted whatever memory is left: only its words need any.
  if (!deadHeaderLooksMeant(trimmedLine, header)) return;
  ++loadRecord.deadHeaders;
  addItem(fileText_, noList, SetAside::deadHeader, lineStart, [&] {
    return Wording{Level::warning,
                   trimmedLine,
                   deadHeaderMessage(deadHeaderWords(trimmedLine, header), std::nullopt),
                   {}};
  });
}

void recordPreparedLists(std::string_view fileText) {
  recording([&] {
    loadRecord.natives = names.size();
    forEachCallList([&](ListId id, const CallList& list) {
      const auto slot = listIndex(id);
      auto& counts = loadRecord.lists[slot];
      const auto& prepared = preparedList(id).calls;
      bool stopped = false;
      for (std::size_t i = 0; i < list.size() && i < prepared.size(); ++i) {
        const auto& call = prepared[i];
        if (stopped || (!call.skipped && !call.stops)) {
          ++(stopped ? counts.setAside : counts.willRun);
          continue;
        }
        ++counts.setAside;
        stopped = call.stops;
        const auto lineStart = list[i].lineStart;
        const auto kind = call.skipped ? SetAside::argumentCount : SetAside::unreadable;
        addItem(fileText, slot, kind, lineStart, [&] {
          // Where the words point: the line as the reader read it, with its own rules.
          const auto trimmed = trimBlanks(lineAt(fileText, lineStart));
          const auto line = parseCallLine(trimmed, names);
          const auto found = signatures.find(call.hash);
          const auto params = found == signatures.end() ? ParamList{} : paramsOf(found->second);
          const auto declared = declaredParams(call.hash);
          if (call.skipped) return argumentCountMessage(trimmed, line, params, declared);
          const auto position = call.pushCount;
          const auto declaration = pieceAt(
              declared, position, [](auto text, auto f) { forEachParamDeclaration(text, f); });
          return conversionMessage(trimmed, line, params, position, declaration, call.error, id);
        });
      }
    });
  });
}

void finishLoadRecord(std::string_view fileText) {
  auto& r = loadRecord;
  // The last message kept of each kind and list carries the count of those not kept: the ones
  // past the limit, and any whose words found no memory.
  std::array<std::array<std::size_t, setAsideKinds>, callListCount + 1> kept{};
  for (const auto& item : r.items) ++kept[item.slot][static_cast<std::size_t>(item.kind)];
  for (auto item = r.items.rbegin(); item != r.items.rend(); ++item) {
    auto& left = kept[item->slot][static_cast<std::size_t>(item->kind)];
    if (left == 0) continue;  // not the last of its kind and list
    item->more = r.seen[item->slot][static_cast<std::size_t>(item->kind)] - left;
    left = 0;
  }
  std::stable_sort(r.items.begin(), r.items.end(), [](const RecordItem& a, const RecordItem& b) {
    return a.lineStart < b.lineStart;
  });
  LineCounter lines(fileText);
  for (auto& item : r.items) {
    item.line = lines.lineOf(item.lineStart);
    item.column = item.at >= item.lineStart ? item.at - item.lineStart + 1 : 1;
  }
}

}  // namespace corvantide
