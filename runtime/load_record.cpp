#include "runtime/load_record.h"

#include <algorithm>
#include <functional>

#include "config/out_of_memory.h"
#include "config/text.h"
#include "exec/prepared.h"
#include "findings/argument_findings.h"
#include "findings/quote.h"
#include "findings/suggestions.h"
#include "natives/catalogue.h"

namespace corvantide {

LoadRecord loadRecord;

namespace {
// The nearest catalogue names for the unknown ones a load words, made at the first (its index is
// of this load's catalogue) and dropped when the load's record is finished: only a load looks
// names up, and the game should not carry a copy of every catalogue name until the next load.
std::optional<NameSuggester> suggester;
}  // namespace

std::size_t LoadRecord::linesNotUsed() const {
  std::size_t count = deadHeaders + callsUnderDeadHeaders;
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

// A step of the record: memory running out while recording loses messages, never the load.
template <class Step>
void recording(Step step) {
  unlessMemoryRunsOut(step, [] { loadRecord.incomplete = true; });
}

// Counts a message of `kind` in list slot `slot`, and keeps it while fewer than
// recordShownPerKind of its kind were seen there. `words` (which points into `fileText`) is
// called only then: a line that is only counted costs no reading and no wording. A message that
// finds no memory is lost, never its count: the walk goes on, and the record says it is incomplete.
template <class Words>
void addItem(std::string_view fileText, std::size_t slot, SetAside kind, std::size_t lineStart,
             Words words) {
  if (loadRecord.seen[slot][static_cast<std::size_t>(kind)]++ >= recordShownPerKind) return;
  recording([&] {
    Wording wording = words();
    auto& item = loadRecord.items.emplace_back(RecordItem{
        lineStart, offsetIn(fileText, wording.at), 0, 0, wording.level, std::move(wording.text),
        std::move(wording.detail), 0, static_cast<std::uint8_t>(slot), kind});
    if (wording.fix) {
      item.fixAt = offsetIn(fileText, wording.fix->at);
      item.fixLength = wording.fix->at.size();
      item.fix = std::move(wording.fix);
      item.fix->at = {};
    }
  });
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

// The number (from 1) of the line of `fileText` that begins at `lineStart`.
std::size_t lineNumberAt(std::string_view fileText, std::size_t lineStart) {
  const auto before = fileText.substr(0, std::min(lineStart, fileText.size()));
  return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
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

// The arguments of `call` (`prepared`, of list `id`) that the plugin pushes but reads otherwise
// than they look. Judged from the pushed values and the argument copies, without memory; worded
// from the line in `fileText` only while their kind is kept.
void recordArgumentFindings(std::string_view fileText, ListId id, const NativeCall& call,
                            const PreparedCall& prepared, ParamList& params) {
  const auto found = signatures.find(prepared.hash);
  if (found == signatures.end()) return;
  readParamsOf(found->second, params);
  const auto& list = preparedList(id);
  // Only an argument with a "(" can be written as a call.
  std::optional<std::size_t> nested;
  for (const auto& arg : call.args)
    if (arg.find('(') != std::string::npos) {
      const auto trimmed = trimBlanks(lineAt(fileText, call.lineStart));
      if (const auto as = callAsArgument(parseCallLine(trimmed, names).argumentText))
        nested = as->index;
      break;
    }
  CallLine byHash;
  byHash.hash = prepared.hash;
  forEachPushedArgument(
      call.args, byHash, params, list, prepared, nested, [&](const PushedArgument& argument) {
        const auto finding = judgeArgument(argument);
        if (finding == ArgumentFinding::none) return;
        addItem(fileText, listIndex(id), SetAside::readOtherwise, call.lineStart, [&] {
          // The words point into the line as the reader read it.
          const auto trimmed = trimBlanks(lineAt(fileText, call.lineStart));
          const auto line = parseCallLine(trimmed, names);
          auto inLine = argument;
          inLine.text = pieceAt(line.argumentText, argument.index,
                                [](auto text, auto f) { forEachArgument(text, f); });
          const auto declaration =
              pieceAt(declaredParams(prepared.hash), argument.index,
                      [](auto text, auto f) { forEachParamDeclaration(text, f); });
          return argumentFindingWords(finding, inLine, trimmed, line, declaration);
        });
      });
}

}  // namespace

void beginLoadRecord(LoadReason reason, std::uint32_t tick) {
  suggester.reset();
  auto& r = loadRecord;
  const auto number = r.number + 1;
  const auto startTick = number == 1 ? tick : r.tick - r.sinceStart;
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
  r.sinceStart = tick - startTick;  // the tick count wraps after 49 days; the difference does not
}

void recordSettings(std::string_view, const SettingsRead& read, const KeyName&) {
  recording([&] {
    if (read.keyName.line.empty()) return;
    loadRecord.keyNameGiven = true;
    loadRecord.keyName = escaped(read.keyName.value);
  });
}

void SettingsRecorder::settingsLine(std::string_view line, const SettingsLine& parsed) {
  const auto lineStart = offsetIn(fileText_, line);
  // Whether a line has a finding is decided without memory, and counted before it is worded: a
  // finding whose words find no memory is lost, never its count.
  const auto add = [&](bool finds, auto words) {
    if (finds) addItem(fileText_, noList, SetAside::setting, lineStart, [&] { return *words(); });
  };
  switch (parsed.kind) {
    case SettingsLineKind::modActivateKey:
    case SettingsLineKind::defaultEnabled:
    case SettingsLineKind::writeLog:
    case SettingsLineKind::showNotices:
    case SettingsLineKind::reloadOnSave: {
      auto& last = last_[static_cast<std::size_t>(parsed.kind) -
                         static_cast<std::size_t>(SettingsLineKind::modActivateKey)];
      if (!last.line.empty())
        addItem(fileText_, noList, SetAside::setting, offsetIn(fileText_, last.line), [&] {
          return settingSetAgainMessage(last.key, parsed.key, lineNumberAt(fileText_, lineStart));
        });
      last = {line, parsed.key};
      if (parsed.kind == SettingsLineKind::modActivateKey) {
        const auto key = resolveKeyName(parsed.value);
        add(keyNameFinds(parsed.value, key),
            [&] { return keyNameMessage(line, parsed.value, key, "your keyboard layout"); });
      } else {
        add(switchValueFinds(parsed.value),
            [&] { return switchValueMessage(parsed.kind, line, parsed.value); });
      }
      return;
    }
    case SettingsLineKind::unknownKey:
      add(unknownSettingFinds(line), [&] { return unknownSettingMessage(line, parsed.key); });
      return;
    case SettingsLineKind::noEquals: {
      const auto trimmed = trimBlanks(line);
      add(settingWithoutEqualsFinds(trimmed), [&] { return settingWithoutEqualsMessage(trimmed); });
      return;
    }
    default: return;
  }
}

void RecordingObserver::lineNotAdded(std::size_t lineStart, std::string_view trimmedLine,
                                     const CallLine& line, ListId list) {
  if (looksLikeRemark(trimmedLine)) return;
  if (isSettingLine(trimmedLine)) {
    // A setting the settings pass reads (under a header indented in [Settings]) is used.
    if (inSettings_) return;
    ++loadRecord.lists[listIndex(list)].setAside;
    addItem(fileText_, listIndex(list), SetAside::setting, lineStart, [&] {
      return settingOutsideSettingsMessage(parseSettingsLine(trimmedLine, true).key, header_);
    });
    return;
  }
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
    addItem(fileText_, listIndex(list), SetAside::unknownName, lineStart, [&] {
      return unknownNativeMessage(trimmedLine, line, [&] {
        if (!suggester) suggester.emplace(NameSuggester::loadSearches);
        auto nearest = suggester->suggest(line.name);
        if (suggester->exhausted()) loadRecord.suggestionsLeftOut = true;
        return nearest;
      });
    });
  });
}

bool RecordingObserver::headerSelectsNothing(std::size_t lineStart, std::string_view trimmedLine,
                                             const SectionHeader& header) {
  if (!deadHeaderLooksMeant(trimmedLine, header)) return false;
  dead_ = {lineStart, trimmedLine, header, 0};
  return true;
}

void RecordingObserver::lineUnderDeadHeader(std::string_view line, std::string_view trimmedLine) {
  if (isCallUnderDeadHeader(line, trimmedLine)) ++dead_.callLines;
}

void RecordingObserver::deadSectionEnds() {
  // Counted whatever memory is left: only its words need any.
  ++loadRecord.deadHeaders;
  loadRecord.callsUnderDeadHeaders += dead_.callLines;
  const auto& dead = dead_;
  addItem(fileText_, noList, SetAside::deadHeader, dead.lineStart, [&] {
    return Wording{deadHeaderLevel(dead.callLines),
                   dead.header,
                   deadHeaderMessage(deadHeaderWords(dead.header, dead.reading), dead.callLines),
                   {}};
  });
}

void RecordingObserver::headerLine(std::size_t lineStart, std::string_view line,
                                   std::string_view trimmedLine, const SectionHeader&,
                                   std::optional<ListId> list) {
  header_ = trimmedLine;
  const auto parsed = parseSettingsLine(line, inSettings_);
  const auto slot = list ? listIndex(*list) : noList;
  // The settings pass reads headers with "[" at the very start of the line only.
  if (auto message = settingsHeaderMessage(line, trimmedLine, parsed, inSettings_))
    addItem(fileText_, slot, SetAside::header, lineStart, [&] { return std::move(*message); });
  if (parsed.kind == SettingsLineKind::header) inSettings_ = parsed.opensSettings;
  if (!list) return;
  if (auto message = listHeaderReadAsMessage(trimmedLine, *list))
    addItem(fileText_, slot, SetAside::header, lineStart, [&] { return std::move(*message); });
  auto& first = firstHeader_[slot];
  if (first == 0) {
    first = lineStart + 1;
    return;
  }
  addItem(fileText_, slot, SetAside::header, lineStart, [&] {
    return listHeaderAgainMessage(trimmedLine, *list, lineNumberAt(fileText_, first - 1));
  });
}

void RecordingObserver::callWithMore(std::size_t lineStart, std::string_view line,
                                     std::string_view trimmedLine, const CallLine& call,
                                     ListId list) {
  recording([&] {
    if (auto message = callLineExtraMessage(line, trimmedLine, call, list))
      addItem(fileText_, listIndex(list), SetAside::callMore, lineStart,
              [&] { return std::move(*message); });
  });
}

void recordLinesOutsideTheReaders(std::string_view fileText) {
  const auto notes = catalogueReadNotes;
  if (!notes.loneCarriageReturn && !notes.linesOutsideCallSections) return;
  // The readers' own view of each line: the header it stands under and what that selects, the
  // settings pass's state, a header meant as a call section (whose lines are its own finding).
  std::string_view header;
  std::optional<ListId> target;
  bool underDeadHeader = false;
  bool inSettings = false;
  recording([&] {
    forEachLine(fileText, [&](std::string_view line) {
      const auto lineStart = offsetIn(fileText, line);
      const auto trimmed = trimBlanks(line);
      const bool isHeader = trimmed.starts_with('[');
      if (isHeader) {
        header = trimmed;
        const auto reading = parseSectionHeader(trimmed);
        target = selectedListId(reading);
        underDeadHeader = !target && deadHeaderLooksMeant(trimmed, reading);
      }
      if (notes.loneCarriageReturn && line.find('\r') != std::string_view::npos)
        addItem(fileText, target ? listIndex(*target) : noList, SetAside::lineEnd, lineStart,
                [&] { return *loneCarriageReturnMessage(line); });
      const bool settingsBefore = inSettings;
      if (line.starts_with('[')) inSettings = parseSettingsLine(line, inSettings).opensSettings;
      if (isHeader || target || !notes.linesOutsideCallSections || trimmed.empty()) return;
      if (!settingsBefore && isSettingLine(line)) {
        addItem(fileText, noList, SetAside::setting, lineStart, [&] {
          return settingOutsideSettingsMessage(parseSettingsLine(line, true).key, header);
        });
        return;
      }
      if (underDeadHeader) return;
      const auto call = parseCallLine(trimmed, names);
      if (auto message = lineOutsideCallSectionsMessage(line, trimmed, header, settingsBefore, call,
                                                        parseCatalogueLine(line)))
        addItem(fileText, noList, SetAside::outside, lineStart,
                [&] { return std::move(*message); });
    });
  });
}

const RecordItem* recordItemAt(std::size_t line, SetAside kind) {
  const auto& items = loadRecord.items;
  auto item = std::lower_bound(items.begin(), items.end(), line,
                               [](const RecordItem& a, std::size_t l) { return a.line < l; });
  for (; item != items.end() && item->line == line; ++item)
    if (item->kind == kind) return &*item;
  return nullptr;
}

void recordPreparedLists(std::string_view fileText) {
  recording([&] {
    loadRecord.natives = names.size();
    // One for every call of every load: its storage is kept, so a reload asks for none.
    static ParamList reused;
    forEachCallList([&](ListId id, const CallList& list) {
      const auto slot = listIndex(id);
      auto& counts = loadRecord.lists[slot];
      const auto& prepared = preparedList(id).calls;
      // The line of the call that stops the list (0: none yet): the calls after it never run.
      std::size_t stopLine = 0;
      bool stopped = false;
      forEachCallFate(preparedList(id), [&](std::size_t i, bool made) {
        if (i >= list.size()) return;
        const auto& call = prepared[i];
        if (!call.skipped) recordArgumentFindings(fileText, id, list[i], prepared[i], reused);
        if (made) {
          ++counts.willRun;
          return;
        }
        ++counts.setAside;
        const auto lineStart = list[i].lineStart;
        const auto kind = call.skipped ? SetAside::argumentCount
                          : call.stops ? SetAside::unreadable
                                       : SetAside::afterStop;
        const auto stoppedAt = stopLine;
        if (!stopped && call.stops) {
          stopped = true;
          stopLine = call.line;
        }
        addItem(fileText, slot, kind, lineStart, [&] {
          // Where the words point: the line as the reader read it, with its own rules.
          const auto trimmed = trimBlanks(lineAt(fileText, lineStart));
          if (kind == SetAside::afterStop) return afterStopMessage(trimmed, stoppedAt, id);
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
      });
    });
  });
}

void finishLoadRecord(std::string_view fileText) {
  suggester.reset();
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
