#include "natives/call_sections.h"

#include <algorithm>

#include "config/config_file.h"

namespace corvantide {

CallList loopList;
std::array<std::array<CallList, maxLevel>, 4> onceLists;

char buttonLetter(Button button) { return "BYXA"[static_cast<int>(button)]; }

CallList& onceList(Button button, int level) {
  return onceLists[static_cast<std::size_t>(button)][static_cast<std::size_t>(level - 1)];
}

std::string listName(ListId id) {
  return id.loop ? std::string("[HASH_LOOP]") : "[HASH_ONCE_" + listTag(id) + "]";
}

std::string listTag(ListId id) {
  return id.loop ? std::string("loop") : buttonLetter(id.button) + std::to_string(id.level);
}

CallList& callList(ListId id) { return id.loop ? loopList : onceList(id.button, id.level); }

SectionHeader parseSectionHeader(std::string_view header) {
  SectionHeader result;
  if (header == "[HASH_LOOP]") {
    result.kind = SectionKind::loop;
    return result;
  }
  constexpr std::string_view oncePrefix = "[HASH_ONCE_";
  if (!header.starts_with(oncePrefix)) return result;
  auto rest = header.substr(oncePrefix.size());
  const auto letter = std::string_view("BYXA").find(rest.empty() ? '\0' : rest.front());
  if (rest.empty() || letter == std::string_view::npos) {
    result.kind = SectionKind::onceNoButton;
    return result;
  }
  result.button = static_cast<Button>(letter);
  rest.remove_prefix(1);
  // The level: white space, an optional sign, decimal digits; reading stops at anything else, so
  // the closing "]" is not needed. No digits, or more than 32 bits, leaves the section unusable.
  std::size_t i = 0;
  while (i < rest.size() && isCSpace(rest[i])) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  const auto digitsStart = i;
  std::int64_t magnitude = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (rest[i] - '0');
    if (magnitude > 2147483648LL) break;
  }
  if (i == digitsStart || magnitude > (negative ? 2147483648LL : 2147483647LL)) {
    result.kind = SectionKind::onceBadLevel;
    return result;
  }
  result.kind = SectionKind::once;
  result.level = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return result;
}

std::optional<ListId> selectedListId(const SectionHeader& header) {
  if (header.kind == SectionKind::loop) return loopListId;
  if (header.kind == SectionKind::once && header.level >= 1 && header.level <= maxLevel)
    return onceListId(header.button, header.level);
  return std::nullopt;
}

CallList* selectedList(const SectionHeader& header) {
  const auto id = selectedListId(header);
  return id ? &callList(*id) : nullptr;
}

CallLine parseCallLine(std::string_view trimmedLine, const NativeNameTable& nameTable) {
  CallLine result;
  const auto open = trimmedLine.find('(');
  const auto close = trimmedLine.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos) return result;
  result.name = trimBlanks(trimmedLine.substr(0, open));
  // A ")" before the "(" does not end the argument text; it then runs to the end of the line.
  result.argumentText =
      close > open ? trimmedLine.substr(open + 1, close - open - 1) : trimmedLine.substr(open + 1);
  const auto found = nameTable.find(result.name);
  if (found == nameTable.end()) {
    result.kind = CallLineKind::unknownName;
    return result;
  }
  result.kind = CallLineKind::call;
  result.hash = found->second;
  return result;
}

void readCallSections(std::string_view fileText, CallSectionObserver* observer) {
  CallList* target = nullptr;  // none: lines are not calls
  std::optional<ListId> targetId;
  bool watched = false;  // the lines under a header that selects nothing go to the observer
  std::size_t pos = 0;
  while (pos < fileText.size()) {
    // With no target only a header line matters (most of the file is catalogue): go straight to
    // the next one.
    if (target == nullptr && !watched &&
        (pos = findLineStartingWith(fileText, pos, '[', true)) == fileText.size())
      break;
    const auto lineStart = pos;
    const auto untrimmed = takeLine(fileText, pos);
    const auto line = trimBlanks(untrimmed);
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (watched) observer->deadSectionEnds();
      const auto header = parseSectionHeader(line);
      targetId = selectedListId(header);
      if (observer) observer->headerLine(lineStart, untrimmed, line, header, targetId);
      target = targetId ? &callList(*targetId) : nullptr;
      watched = observer && !targetId && observer->headerSelectsNothing(lineStart, line, header);
      continue;
    }
    if (watched) {
      observer->lineUnderDeadHeader(untrimmed, line);
      continue;
    }
    const auto call = parseCallLine(line, names);
    if (call.kind != CallLineKind::call) {
      if (observer) observer->lineNotAdded(lineStart, line, call, *targetId);
      continue;
    }
    if (observer) {
      // The arguments end at the ")" that closes them, or at the line's end when the first ")"
      // stands before the "(": either way something more is on the line.
      const auto argumentsEnd = static_cast<std::size_t>(call.argumentText.data() - line.data()) +
                                call.argumentText.size();
      if (argumentsEnd == line.size() || argumentsEnd + 1 < line.size())
        observer->callWithMore(lineStart, untrimmed, line, call, *targetId);
    }
    auto& added = target->emplace_back();
    added.hash = call.hash;
    added.lineStart = lineStart;
    // One allocation for the argument list: room for a piece per comma and one after it.
    if (!call.argumentText.empty())
      added.args.reserve(1 + static_cast<std::size_t>(std::count(call.argumentText.begin(),
                                                                 call.argumentText.end(), ',')));
    forEachArgument(call.argumentText, [&](std::string_view arg) { added.args.emplace_back(arg); });
  }
  if (watched) observer->deadSectionEnds();
}

}  // namespace corvantide
