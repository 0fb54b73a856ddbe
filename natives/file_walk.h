#pragma once
// The file read plainly, one line after the other, as each of the plugin's passes sees it: the
// settings pass, the catalogue reader and the call-section reader. Built only from their per-line
// functions, so it holds no rule of its own. The plugin's readers take shortcuts for speed; the
// tools (the checker, the fuzz oracle, the reader tests) use this walk, and the shortcuts are
// held to it. A header only, so the plugin, which never walks the file this way, carries none of
// it.
#include <cstddef>
#include <optional>
#include <string_view>

#include "config/settings.h"
#include "config/text.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/text.h"

namespace corvantide {

// One line of the file and what each pass makes of it.
struct WalkedLine {
  std::size_t number = 0;    // 1-based
  std::string_view line;     // as read, without its line end
  std::string_view trimmed;  // trimBlanks(line)

  // The settings pass: whether it is inside a [Settings] section when it reads this line, and
  // the line as it classifies it there (a header line decides the state for the lines after it).
  bool inSettings = false;
  SettingsLine settings;

  // The catalogue reader: what the line is to it, in whatever section it stands.
  CatalogueLine catalogue;

  // The call-section reader. A header line is one whose trimmed text begins with "["; every
  // line stands under the last header at or before it (a header line under itself).
  bool isHeader = false;
  std::string_view sectionHeader;  // trimmed text of that header; no data before the first one
  SectionHeader header;            // sectionHeader as read (kind none before the first header)
  std::optional<ListId> target;    // the list the section feeds, if any
  // A non-empty line that is no header: parseCallLine against the walk's name table. Such a line
  // is a call of `target` when there is a target and call.kind is call.
  bool isCallShaped = false;
  CallLine call;

  bool isCall() const {
    return target.has_value() && isCallShaped && call.kind == CallLineKind::call;
  }
};

// Calls f(const WalkedLine&) for each line of `fileText` in order (line ends as forEachLine);
// call lines are looked up in `nameTable`.
template <class F>
void walkConfigFile(std::string_view fileText, const NativeNameTable& nameTable, F&& f) {
  WalkedLine walked;
  std::size_t number = 0;
  forEachLine(fileText, [&](std::string_view line) {
    walked.number = ++number;
    walked.line = line;
    walked.trimmed = trimBlanks(line);
    walked.settings = parseSettingsLine(line, walked.inSettings);
    walked.catalogue = parseCatalogueLine(line);
    walked.isHeader = !walked.trimmed.empty() && walked.trimmed.front() == '[';
    if (walked.isHeader) {
      walked.sectionHeader = walked.trimmed;
      walked.header = parseSectionHeader(walked.trimmed);
      walked.target = selectedListId(walked.header);
    }
    walked.isCallShaped = !walked.trimmed.empty() && !walked.isHeader;
    walked.call = walked.isCallShaped ? parseCallLine(walked.trimmed, nameTable) : CallLine{};
    f(static_cast<const WalkedLine&>(walked));
    if (walked.settings.kind == SettingsLineKind::header)
      walked.inSettings = walked.settings.opensSettings;
  });
}

}  // namespace corvantide
