#pragma once
// Call sections: [HASH_LOOP] and the forty [HASH_ONCE_<button><level>] sections, whose lines are
// native calls by name, such as "TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100, 524800)".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "natives/catalogue.h"
#include "natives/text.h"

namespace corvantide {

struct NativeCall {
  NativeHash hash = 0;
  std::vector<std::string> args;  // trimmed argument texts, empty ones included
  std::size_t lineStart = 0;      // where its line begins in the file text read
  bool operator==(const NativeCall&) const = default;
};

using CallList = std::vector<NativeCall>;

// The pad buttons that choose a once-list, in the order their releases are handled.
enum class Button : int { B = 0, Y = 1, X = 2, A = 3 };
inline constexpr std::array<Button, 4> allButtons{Button::B, Button::Y, Button::X, Button::A};
inline constexpr int maxLevel = 10;

// Letter of a button ('B', 'Y', 'X', 'A').
char buttonLetter(Button button);

// The process-wide call lists: the loop list of [HASH_LOOP], and per button its ten once-lists,
// level 1 first. The tables refer to the lists themselves, so a reload needs no change to them.
extern CallList loopList;
extern std::array<std::array<CallList, maxLevel>, 4> onceLists;

// Returns the once-list of a button and a level from 1 to 10.
CallList& onceList(Button button, int level);

// Names one of the 41 call lists: the loop list, or the once-list of a button and a level from
// 1 to 10.
struct ListId {
  bool loop = true;
  Button button = Button::B;
  int level = 0;  // once-lists: 1 to 10
  bool operator==(const ListId&) const = default;
};
inline constexpr std::size_t callListCount = 1 + 4 * maxLevel;
inline constexpr ListId loopListId{};
constexpr ListId onceListId(Button button, int level) { return ListId{false, button, level}; }

// Position of a list among the 41: the loop list 0, then B1..B10, Y1..Y10, X1..X10, A1..A10.
constexpr std::size_t listIndex(ListId id) {
  return id.loop ? 0
                 : 1 + static_cast<std::size_t>(id.button) * maxLevel +
                       static_cast<std::size_t>(id.level - 1);
}
constexpr ListId listAt(std::size_t index) {
  if (index == 0) return loopListId;
  return onceListId(static_cast<Button>((index - 1) / maxLevel),
                    static_cast<int>((index - 1) % maxLevel) + 1);
}

// The header of a list's section: "[HASH_LOOP]", "[HASH_ONCE_B3]".
std::string listName(ListId id);
// The short name of a list: "loop", "B3".
std::string listTag(ListId id);
// The list itself.
CallList& callList(ListId id);

// Calls f(id, list) for each of the 41 lists in listIndex order.
template <class F>
void forEachCallList(F&& f) {
  for (std::size_t index = 0; index < callListCount; ++index) {
    const auto id = listAt(index);
    f(id, callList(id));
  }
}

// What a section header selects for the call-section reader.
enum class SectionKind {
  none,          // not a call section
  loop,          // exactly "[HASH_LOOP]"
  onceNoButton,  // "[HASH_ONCE_" with a button character other than B, Y, X, A
  onceBadLevel,  // "[HASH_ONCE_" + button, but no readable signed 32-bit level after it
  once,          // "[HASH_ONCE_" + button + level (which may still lie outside 1 to 10)
};
struct SectionHeader {
  SectionKind kind = SectionKind::none;
  Button button = Button::B;
  std::int32_t level = 0;
};
// Reads a header line (trimmed, first character "[").
SectionHeader parseSectionHeader(std::string_view header);

// The list whose calls a section with this header feeds: the loop list, the once-list of a level
// from 1 to 10, or none (the section's lines are then no calls).
std::optional<ListId> selectedListId(const SectionHeader& header);
// The same list itself, or nullptr for none.
CallList* selectedList(const SectionHeader& header);

// What one trimmed, non-empty, non-header line is as a call line.
enum class CallLineKind {
  noParentheses,  // lacks "(" or ")"
  unknownName,    // the name before "(" is not in the catalogue
  call,
};
struct CallLine {
  CallLineKind kind = CallLineKind::noParentheses;
  std::string_view name;          // unknownName, call
  std::string_view argumentText;  // unknownName, call: between the first "(" and first ")"
  NativeHash hash = 0;            // call
};
CallLine parseCallLine(std::string_view trimmedLine, const NativeNameTable& nameTable);

// Calls f(argument) for each argument of an argument text: the comma pieces, each trimmed of
// blanks, empty ones included.
template <class F>
void forEachArgument(std::string_view argumentText, F&& f) {
  forEachCommaPiece(argumentText, [&](std::string_view piece) { f(trimBlanks(piece)); });
}

// What the call-section reader passes over without adding a call, told as it reads (a load
// record listens; nothing is kept otherwise). `lineStart` is the line's offset in the file text.
class CallSectionObserver {
 public:
  virtual ~CallSectionObserver() = default;
  // A line under a call section that is no call: noParentheses or unknownName.
  virtual void lineNotAdded(std::size_t lineStart, std::string_view trimmedLine,
                            const CallLine& line, ListId list) = 0;
  // A header that selects no list (any but a call section's), `header` as the reader read it.
  // Returns whether the observer wants the lines under it (lineUnderDeadHeader, then
  // deadSectionEnds at the next header or the end of the text); the reader skips them otherwise.
  virtual bool headerSelectsNothing(std::size_t lineStart, std::string_view trimmedLine,
                                    const SectionHeader& header) = 0;
  // A non-empty line under such a header: `line` as written, `trimmedLine` without its blanks.
  virtual void lineUnderDeadHeader(std::string_view line, std::string_view trimmedLine) = 0;
  virtual void deadSectionEnds() = 0;
  // Every header line (`line` as written, `trimmedLine` without its blanks, `header` as read),
  // with the list it selects, before anything else is told of it.
  virtual void headerLine(std::size_t lineStart, std::string_view line,
                          std::string_view trimmedLine, const SectionHeader& header,
                          std::optional<ListId> list) = 0;
  // A call line added to `list` with more on it than its call: text after the ")" that ends its
  // arguments, or a ")" before its "(" (the arguments then run to the end of the line).
  virtual void callWithMore(std::size_t lineStart, std::string_view line,
                            std::string_view trimmedLine, const CallLine& call, ListId list) = 0;
};

// Appends a call to the right list for every call line of `fileText`; never empties the lists.
void readCallSections(std::string_view fileText, CallSectionObserver* observer = nullptr);

}  // namespace corvantide
