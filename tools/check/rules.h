#pragma once
// The parts of one check, one file each, in the order the file's passes meet them: the file as a
// whole (file_rules.cpp), the settings (settings_rules.cpp), the catalogue (catalogue_rules.cpp),
// the section headers (section_rules.cpp) and the call lines (call_rules.cpp). check.cpp runs
// them; what one part learns that another needs is kept in Check. Each rule adds what it finds to
// check.diagnostics (diagnostics.h), which puts the report in order.
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/text.h"
#include "findings/suggestions.h"
#include "findings/words.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "tools/check/checker.h"
#include "tools/check/diagnostics.h"

namespace corvantide::check {

// A catalogue entry as the catalogue pass met it.
struct CatalogueEntry {
  std::size_t line = 0;
  std::size_t column = 1;  // of the name
  std::string_view name;
  std::string_view paramText;
  NativeHash hash = 0;
};

// A setting's line, as the settings pass reads it.
struct SettingLine {
  std::size_t line = 0;
  std::string_view text;
  std::string_view key;
};

// A header meant as a call section that selects no list, and the call lines under it.
struct DeadSection {
  bool active = false;
  std::size_t line = 0;
  std::size_t column = 0;
  HeaderWords words;
  std::size_t lines = 0;
};

struct Check {
  Check(std::string_view fileText, ReportSink& sink, std::size_t shown)
      : fileBytes(fileText), text(withoutByteOrderMark(fileText)), diagnostics(sink, shown) {}

  std::string_view fileBytes;  // the file as read
  std::string_view text;       // what the plugin's readers read: without its byte-order mark
  Diagnostics diagnostics;
  Summary summary;  // all but the counts of diagnostics, which `diagnostics` keeps

  // The catalogue pass: the entries in file order (the last for a name or a hash so far), and the
  // entries whose hash cannot be read (line and column of the name).
  std::unordered_map<std::string_view, CatalogueEntry> lastByName;
  std::unordered_map<NativeHash, CatalogueEntry> lastByHash;
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> badHashLine;

  // The settings pass: the lines of each setting (settingIndex), and how many of them the line
  // pass has passed.
  std::array<std::vector<SettingLine>, 1 + switchKeyCount> settingLines;
  std::array<std::size_t, 1 + switchKeyCount> settingSeen{};

  // The call-section reader: the section that feeds no list, the line of each list's first
  // header (by listIndex), and the call lines met in each list so far, which number its
  // prepared calls.
  DeadSection dead;
  std::map<std::size_t, std::size_t> firstHeader;
  std::array<std::size_t, callListCount> callsMet{};
  // The line of the call that stops each list (0: none): the calls after it are never made.
  std::array<std::size_t, callListCount> stoppedAt{};
};

// The checker's severity of a message the plugin's own words give.
inline Severity severityOf(Level level) {
  return level == Level::note      ? Severity::note
         : level == Level::warning ? Severity::warning
                                   : Severity::error;
}
// Adds a message in the plugin's own words about line `number`; its kind is the place of the
// call, as for every other diagnostic.
// Its fix, when it has one, is an edit of that line.
inline void addWording(Check& check, std::size_t number, std::string_view line, Wording wording,
                       Site site = Site::here()) {
  Message message(std::move(wording.text), std::move(wording.detail));
  if (auto& fix = wording.fix; fix && isWithin(line, fix->at))
    message.fix = FixEdit{number, columnOf(line, fix->at), fix->at.size(), std::move(fix->text),
                          std::move(fix->label)};
  check.diagnostics.add(severityOf(wording.level), number, line, wording.at, std::move(message),
                        site);
}

// --- The file as a whole (file_rules.cpp) ---

// Loads the text with the plugin's own load (loadReadText) after reading its catalogue, and fills
// the summary from what the load recorded: the key, the state, the natives, the calls, the
// lines.
void loadAsThePlugin(Check& check);
// Returns false when the file is UTF-16, where nothing else means anything.
bool checkEncoding(Check& check);
// Returns false when the file is not text at all: NUL or other control bytes, in a file the load
// found nothing in (no native, no call). A few NUL bytes in a text get one error, a whole-file
// view (their count) that a load, which reads them as part of their lines, does not need.
bool checkBytes(Check& check);
// A line's own end: a lone carriage return.
void checkLineEnd(Check& check, const WalkedLine& walked);

// What a line is, for every part. Lines a player writes as remarks (looksLikeRemark, in the
// plugin's words) get no diagnostic: the plugin skips them, as the player means.
bool isCatalogueEntry(const WalkedLine& walked);
// A key of [Settings] the plugin reads: modactivatekey and the four switches.
bool isSettingKind(SettingsLineKind kind);
// Its place among them: modactivatekey 0, then the switches.
inline std::size_t settingIndex(SettingsLineKind kind) {
  return static_cast<std::size_t>(kind) -
         static_cast<std::size_t>(SettingsLineKind::modActivateKey);
}

// --- The settings (settings_rules.cpp) ---

// The catalogue pass notes every setting's line, so the line pass can tell a setting set again.
void noteSettingLine(Check& check, const WalkedLine& walked);
void checkSettingsLine(Check& check, const WalkedLine& walked);
// After the other diagnostics of a line: a setting set again, or the key's layout.
void finishSettingLine(Check& check, std::size_t number);

// --- The catalogue (catalogue_rules.cpp) ---

// One line of the catalogue pass: every entry-shaped line, whatever section it stands in.
void checkCatalogueLine(Check& check, const WalkedLine& walked);
// At the start of the line pass: a file without a catalogue.
void checkCatalogueSize(Check& check);
// The parameter text of the entry whose parameter list the plugin keeps for a hash.
std::string declaredParams(NativeHash hash);

// --- The section headers, and the lines outside call sections (section_rules.cpp) ---

void checkSectionLine(Check& check, const WalkedLine& walked);
// After the last line: the section still being read.
void finishSections(Check& check);
// The first line whose diagnostics may still change: that of a section still being read.
std::size_t firstUnfinishedLine(const Check& check, std::size_t number);

// --- The call lines (call_rules.cpp) ---

// A line of a section that feeds a list.
void checkCallLine(Check& check, const WalkedLine& walked);
// After the last line: what the suggestions left out.
void finishCalls(Check& check);

}  // namespace corvantide::check
