// The file as a whole: how the plugin loads it, its encoding, bytes that are no text, and the
// line ends; and what a line is, for every part.
#include <algorithm>

#include "config/settings.h"
#include "config/text.h"
#include "exec/prepared.h"
#include "runtime/load_record.h"
#include "runtime/loader.h"
#include "tools/check/messages.h"
#include "tools/check/rules.h"

namespace corvantide::check {

void loadAsThePlugin(Check& check) {
  auto& summary = check.summary;
  emptyConfiguration();
  settings = Settings{};
  beginLoadRecord(LoadReason::first, 0);
  readNativeCatalogue(check.text);
  // The plugin's own load of the text: what the call line rules report, and the counts.
  const auto key = loadReadText(check.text);
  summary.keyCode = settings.modActivateKey;
  summary.keyFromLayout = key.usedLayout;
  summary.startsEnabled = settings.defaultEnabled;
  summary.natives = loadRecord.natives;
  // The counts are the plugin's own record of this load: calls that will run, lines set aside.
  for (std::size_t index = 0; index < callListCount; ++index) {
    summary.calls[index] = loadRecord.lists[index].willRun;
    summary.setAside[index] = loadRecord.lists[index].setAside;
  }
  forEachLine(check.text, [&](std::string_view) { ++summary.lines; });
}

bool checkEncoding(Check& check) {
  const auto bytes = check.fileBytes;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    check.diagnostics.add(Severity::error, 1, 1,
                          {"the file is saved as Unicode (UTF-16): the plugin finds nothing in it; "
                           "save it as UTF-8 or ANSI",
                           "the plugin reads plain 8-bit text; in Notepad: File, Save As, "
                           "Encoding UTF-8"},
                          1);
    return false;
  }
  if (bytes.size() != check.text.size())
    check.diagnostics.add(Severity::note, 1, 1,
                          {"the file is saved as \"UTF-8 with BOM\": the plugin skips the three "
                           "invisible bytes before line 1",
                           {}},
                          1);
  return true;
}

namespace {

// A control byte no text editor writes (tab, line ends, vertical tab and form feed are written).
bool isStrayControl(unsigned char byte) {
  if (byte >= 0x20 && byte != 0x7F) return false;
  return byte != '\t' && byte != '\n' && byte != '\r' && byte != '\v' && byte != '\f';
}

}  // namespace

bool checkBytes(Check& check) {
  const auto text = check.text;
  std::size_t nuls = 0;
  std::size_t controls = 0;
  std::size_t firstAt = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isStrayControl(byte)) continue;
    if (byte == 0) ++nuls;
    ++controls;
    if (firstAt == std::string_view::npos && byte == 0) firstAt = i;
  }
  // The load's verdict: bytes no text holds, and the plugin found nothing in the file (no native,
  // no call that will run) is a file that is not text (damaged by a crash, random bytes).
  const auto& summary = check.summary;
  std::size_t calls = 0;
  for (const auto count : summary.calls) calls += count;
  const bool notText = controls > 0 && summary.natives == 0 && calls == 0;
  if (!notText && nuls == 0) return true;
  if (firstAt == std::string_view::npos)
    for (firstAt = 0; firstAt < text.size(); ++firstAt)
      if (isStrayControl(static_cast<unsigned char>(text[firstAt]))) break;
  const auto before = text.substr(0, firstAt);
  const std::size_t line =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const auto lineStart = before.rfind('\n');
  const std::size_t column =
      firstAt - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  if (notText) {
    check.diagnostics.add(
        Severity::error, line, column,
        {"this is not a text file: the plugin finds nothing in it; put back your copy, or rename "
         "it to get the default file",
         plural(controls, "byte", "bytes") + " of its " + std::to_string(text.size()) +
             " are NUL or other control bytes (" + plural(nuls, "NUL byte", "NUL bytes") +
             "; the first here); a file damaged by a crash can hold nothing but NUL bytes, and "
             "the game writes the default file when it finds none"},
        line);
    return false;
  }
  check.diagnostics.add(
      Severity::error, line, column,
      {"the file holds " + plural(nuls, "NUL byte", "NUL bytes") +
           " (the first here): the plugin reads them as part of the line; remove them",
       "no text editor writes NUL bytes: was the file damaged by a crash?"},
      line);
  return true;
}

void checkLineEnd(Check& check, const WalkedLine& walked) {
  if (auto message = loneCarriageReturnMessage(walked.line))
    addWording(check, walked.number, walked.line, std::move(*message));
}

bool isCatalogueEntry(const WalkedLine& walked) {
  const auto kind = walked.catalogue.kind;
  return kind == CatalogueLineKind::entry || kind == CatalogueLineKind::badHash;
}

bool isSettingKind(SettingsLineKind kind) {
  return kind >= SettingsLineKind::modActivateKey && kind <= SettingsLineKind::reloadOnSave;
}

}  // namespace corvantide::check
