/*
 * Builds the sentences the trace shows about a run. Each function only returns text; the caller
 * prints it and must already have established what it says, as Run::switchPlugin does when it
 * returns without pressing a key after a "no key pressed" remark. Nothing is kept between calls.
 */
#include "tools/sim/trace_words.h"

#include "findings/quote.h"
#include "findings/words.h"

namespace corvantide::simtool {

namespace {

// Only a count of exactly 1 takes the singular, so zero gives "0 calls".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text.append(" ").append(count == 1 ? one : many);
  return text;
}

}  // namespace

std::string faultMark(std::string_view name, const host::NativeFault& fault, bool listLine) {
  // The words are written into this local buffer, so they are copied into the returned string
  // before it goes out of scope.
  char room[640];
  FixedText words(room, sizeof room);
  writeFaultWords(words, name, fault, listLine);
  std::string text = "! ";
  text.append(words.view());
  if (listLine) text.append("; the rest of this section is dropped this run");
  return text;
}

// Positions count from 1; 0 stands for an argument whose place is not known, and its text is then
// left out. Position 2 with text "abc" starts "not made: argument 2 abc cannot be read".
std::string notReadable(std::size_t position, std::string_view text, std::string_view section) {
  std::string words = "not made: ";
  if (position > 0)
    words.append("argument ").append(std::to_string(position)).append(" ").append(text);
  else
    words.append("an argument");
  words.append(" cannot be read, which stops ");
  words.append(section.empty() ? std::string_view("its section") : section);
  words.append(
      " here: this call and the calls after it in the section are never made, each time the "
      "section runs (the load's message for its line says why)");
  return words;
}

std::string loopRanAsBefore(std::uint64_t frame) {
  std::string text = "[HASH_LOOP] ran as in frame ";
  text.append(std::to_string(frame)).append(": the same calls with the same arguments");
  return text;
}

std::string letGoBeforeLevelOne() { return "let go before level 1: nothing runs"; }

// With level 2, one call and three lines set aside, the ending is "runs (1 call, 3 lines set
// aside)"; the second part is dropped when nothing was set aside.
std::string letGoAtLevel(ListId id, const ListRecord& counts) {
  std::string text = "let go at level ";
  text.append(std::to_string(id.level)).append(": ").append(listName(id)).append(" runs (");
  text.append(counted(counts.willRun, "call", "calls"));
  if (counts.setAside > 0)
    text.append(", ").append(counted(counts.setAside, "line", "lines")).append(" set aside");
  text.append(")");
  return text;
}

std::string setAsideLine(std::string_view logLine) {
  std::string text = "set aside: ";
  text.append(logLine);
  return text;
}

// Each reason starts with a space so that it can follow other text directly. A file that was read
// gives an empty string and so adds nothing.
std::string fileNotRead(FileRead read) {
  switch (read) {
    case FileRead::read: break;
    case FileRead::missing: return " (no file)";
    case FileRead::unreadable:
      return " (cannot be read: a folder of that name, no access, or another program holding it "
             "open)";
    case FileRead::tooLarge: return " (too large to read)";
  }
  return {};
}

// Run::play remarks this before it steps the extra frame, and only while the frame count is still
// 0.
std::string firstFrameFirst() {
  return "frame 1 runs first: the plugin reads Corvantide.ini in it, and keys and buttons from "
         "frame 2 on";
}

std::string afterPause(std::uint64_t frame) {
  std::string text = "after its pause, the rest of frame ";
  text.append(std::to_string(frame)).append(":");
  return text;
}

std::string switchNote(std::string_view key) {
  std::string text = "the on/off key of Corvantide.ini: ";
  text.append(key).append(", pressed for one frame");
  return text;
}

// Run::switchPlugin tests this case before the missing key, so a plugin already in the wanted
// state gets this answer even when no key could switch it.
std::string alreadySwitched(bool on) {
  return on ? "the plugin is on already: no key pressed"
            : "the plugin is off already: no key pressed";
}

std::string noOnOffKey() {
  return "no key switches the plugin on or off (the load above says why): no key pressed";
}

// The call count can be 0 here: Run::holdLists skips a list only when it has neither calls nor
// lines set aside.
std::string holdNote(ListId id, const ListRecord& counts) {
  std::string text = "hold ";
  text.push_back(buttonLetter(id.button));
  text.append(" to level ").append(std::to_string(id.level)).append(" and let go: ");
  text.append(listName(id)).append(" (").append(counted(counts.willRun, "call", "calls"));
  if (counts.setAside > 0)
    text.append(", ").append(counted(counts.setAside, "line", "lines")).append(" set aside");
  text.append(")");
  return text;
}

std::string holdsWhileOff() {
  return "the plugin is off, and a hold takes no level while it is off: no button pressed";
}

std::string noOnceListLines() {
  return "no [HASH_ONCE_...] section of Corvantide.ini has lines: no button pressed";
}

// Needed because a hold is checked only between frames: at 2500 ms a frame, a hold meant for level
// 1 may already stand at level 2 when it is first looked at.
std::string levelPassed(int level, int reached) {
  std::string text = "the frames are too long to let go at level ";
  text.append(std::to_string(level)).append(": the hold reached level ");
  text.append(std::to_string(reached));
  return text;
}

}  // namespace corvantide::simtool
