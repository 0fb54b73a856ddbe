#pragma once
// What one load decided, kept for the log and the notice: the settings as read and what they
// became, the catalogue's size, per list the calls that will run and the lines set aside, and
// for each line set aside where it is and why. Filled by the load only, from the readers' own
// decisions (the settings pass, the call-section reader, the prepared lists); frames never touch
// it. Bounded: after the first few messages of one kind in one list only a count grows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "findings/words.h"
#include "natives/call_sections.h"

namespace corvantide {

enum class LoadReason : std::uint8_t { first, switchOn, reloadOnSave };

// What the load could read. Anything but `read` loads no calls and keeps the settings it had.
enum class FileRead : std::uint8_t { read, missing, unreadable, tooLarge };

// The kinds of lines set aside (and of settings and arguments read otherwise than they look),
// each counted apart per list.
enum class SetAside : std::uint8_t {
  setting,        // a settings line: the key name, a switch value
  deadHeader,     // a header shaped like a once-section that selects no list
  noCall,         // a line under a call section without "(" or ")"
  unknownName,    // a call of a name the catalogue does not hold
  argumentCount,  // a call with a number of arguments other than its native's parameters
  unreadable,     // a call with an argument that cannot be converted: its list stops there
  readOtherwise,  // a call's argument the plugin pushes, but reads otherwise than it looks
  afterStop,      // a call after one that stops its list: never made
  header,         // a header read otherwise than written (letter case, blanks, indentation)
  callMore,       // a call line with more on it than its call (text after ")", an entry)
  outside,        // a line outside the call sections that looks like a call or an entry
  lineEnd,        // a carriage return that ends no line
};
inline constexpr std::size_t setAsideKinds = 12;

// How many messages of one kind in one list are kept; the rest are counted.
inline constexpr std::size_t recordShownPerKind = 10;

struct RecordItem {
  std::size_t lineStart = 0;  // offset of the line in the file text read
  std::size_t at = 0;         // offset of what the message points at
  std::size_t line = 0;       // 1-based, with the column, set when the record is finished
  std::size_t column = 0;
  Level level = Level::error;
  std::string text;
  std::string detail;     // what explains more, on a line of its own; may be empty
  std::size_t more = 0;   // messages of its kind and list after it that were only counted
  std::uint8_t slot = 0;  // its list's index, or callListCount for a line of no list
  SetAside kind = SetAside::setting;
  // The one sure edit the message names, if it has one: `length` bytes at offset `fixAt` of the
  // file text become `fix->text`.
  std::size_t fixAt = 0;
  std::size_t fixLength = 0;
  std::optional<Fix> fix = std::nullopt;  // its `at` is not kept: the text may be gone
};

struct ListRecord {
  std::size_t willRun = 0;   // calls made each time the list runs
  std::size_t setAside = 0;  // lines of the list's sections that are never run
};

struct LoadRecord {
  std::uint64_t number = 0;  // loads since the plugin started, this one included
  LoadReason reason = LoadReason::first;
  std::uint32_t tick = 0;        // the host's tick count when the load began
  std::uint32_t sinceStart = 0;  // milliseconds from the first load (the game's start) to this one
  bool wroteDefault = false;
  FileRead read = FileRead::read;
  bool incomplete = false;  // memory ran out while recording: some messages may be missing
  std::string keyName;      // the modactivatekey value as read (escaped); empty: none
  bool keyNameGiven = false;
  std::size_t natives = 0;
  std::array<ListRecord, callListCount> lists{};
  std::size_t deadHeaders = 0;
  std::size_t callsUnderDeadHeaders = 0;  // call lines under those headers, never run
  // Some unknown name was worded without the nearest names: the load looks up only the first
  // NameSuggester::loadSearches different ones.
  bool suggestionsLeftOut = false;
  std::vector<RecordItem> items;  // in file order once finished
  // Messages of each kind seen per list (index callListCount: no list), kept or only counted.
  std::array<std::array<std::size_t, setAsideKinds>, callListCount + 1> seen{};

  // Lines never used: calls set aside in every list, headers that select no list and the call
  // lines under them.
  std::size_t linesNotUsed() const;
};

// The record of the last load.
extern LoadRecord loadRecord;

// The message of `kind` the finished record keeps for line `line` (from 1), or nothing: past the
// first few of its kind and list, a line's message is only counted.
const RecordItem* recordItemAt(std::size_t line, SetAside kind);

// Starts the record of a new load (numbered after the last), keeping its storage.
void beginLoadRecord(LoadReason reason, std::uint32_t tick);

// Records what the settings pass over `fileText` decided: the key name as read.
void recordSettings(std::string_view fileText, const SettingsRead& read, const KeyName& key);

// Listens to the settings pass over `fileText`: every line of [Settings] whose key or value the
// plugin reads otherwise than it looks, and each line of a key set again further down.
class SettingsRecorder final : public SettingsObserver {
 public:
  explicit SettingsRecorder(std::string_view fileText) : fileText_(fileText) {}
  void settingsLine(std::string_view line, const SettingsLine& parsed) override;

 private:
  std::string_view fileText_;
  // The last line of each key read so far (modactivatekey, then the switches); empty: none.
  struct KeyLine {
    std::string_view line;
    std::string_view key;
  };
  std::array<KeyLine, 1 + switchKeyCount> last_{};
};

// Listens to the call-section reader over `fileText`: the headers, the lines it passes over
// without a call, and the calls with more on their line.
class RecordingObserver final : public CallSectionObserver {
 public:
  explicit RecordingObserver(std::string_view fileText) : fileText_(fileText) {}
  void lineNotAdded(std::size_t lineStart, std::string_view trimmedLine, const CallLine& line,
                    ListId list) override;
  bool headerSelectsNothing(std::size_t lineStart, std::string_view trimmedLine,
                            const SectionHeader& header) override;
  void lineUnderDeadHeader(std::string_view line, std::string_view trimmedLine) override;
  void deadSectionEnds() override;
  void headerLine(std::size_t lineStart, std::string_view line, std::string_view trimmedLine,
                  const SectionHeader& header, std::optional<ListId> list) override;
  void callWithMore(std::size_t lineStart, std::string_view line, std::string_view trimmedLine,
                    const CallLine& call, ListId list) override;

 private:
  std::string_view header_;  // the last header, trimmed (no data before the first)
  bool inSettings_ = false;  // as the settings pass stands after that header
  // Where the first header of each list starts, plus 1 (0: none yet).
  std::array<std::size_t, callListCount> firstHeader_{};
  // The header meant as a call section being read, and the call lines under it so far.
  struct DeadSection {
    std::size_t lineStart = 0;
    std::string_view header;
    SectionHeader reading;
    std::size_t callLines = 0;
  };
  DeadSection dead_;
  std::string_view fileText_;
};

// Records, from the prepared lists, the calls that will run and those set aside (the lists and
// the catalogue were read from `fileText`, which still holds those bytes).
void recordPreparedLists(std::string_view fileText);

// Records the lines the readers pass over that the catalogue's pass noted (catalogueReadNotes):
// carriage returns that end no line, and lines outside the call sections that look like a call,
// a setting or a catalogue entry without parameters. A file without them is not walked again.
void recordLinesOutsideTheReaders(std::string_view fileText);

// Gives every message its line and column in `fileText` and puts them in file order.
void finishLoadRecord(std::string_view fileText);

}  // namespace corvantide
