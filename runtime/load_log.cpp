/*
 * Turns the record of a configuration load into the text of a log kept in the configuration file's
 * folder, and words the notices about unused lines and an unreadable file. The text is built from
 * loadRecord and the current settings, so both must be filled in before writeLoadLog runs. Control
 * goes from writeLoadLog to writeLogFile, which chooses between the full log, a single line saying
 * the log is off, and no write. After a full log is written, its path and size go to the fault
 * reporting, which adds its own lines behind that text.
 */
#include "runtime/load_log.h"

#include "config/config_file.h"
#include "config/out_of_memory.h"
#include "config/settings.h"
#include "findings/quote.h"
#include "findings/words.h"
#include "host/host.h"
#include "runtime/faults.h"
#include "runtime/load_record.h"

namespace corvantide {

namespace {

constexpr std::string_view logName = "Corvantide.log";

// The configuration file's folder, with its separator ("./", ".\"), or nothing.
std::string_view configFolder() {
  // A view into configPath itself, so the result stays valid without a copy. For
  // ".\Corvantide.ini" the last separator is at 1 and the first 2 characters are returned.
  const std::string_view path = configPath;
  const auto separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? std::string_view{} : path.substr(0, separator + 1);
}

const char* reasonWords(LoadReason reason) {
  switch (reason) {
    case LoadReason::first: return "the game started";
    case LoadReason::switchOn: return "switched on";
    case LoadReason::reloadOnSave: return "the file was saved (reloadonsave)";
  }
  // A reason without a case above gets empty words, and the heading then shows "()".
  return "";
}

const char* onOff(bool value) { return value ? "true" : "false"; }

std::string callCounts(bool setAside) {
  std::array<std::size_t, callListCount> counts{};
  for (std::size_t index = 0; index < callListCount; ++index)
    counts[index] = setAside ? loadRecord.lists[index].setAside : loadRecord.lists[index].willRun;
  return listCounts(counts);
}

// ", 12.5 seconds after the game started" for a load after the first (which is the game's
// start, and says so already).
std::string whenWords(const LoadRecord& r) {
  if (r.number <= 1) return {};
  // Milliseconds to tenths of a second, rounded to nearest: 12460 gives 12510 / 100 = 125, shown
  // as 12.5. The 64-bit sum keeps the added 50 from wrapping a 32-bit count.
  const auto tenths = (static_cast<std::uint64_t>(r.sinceStart) + 50) / 100;
  return ", " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " seconds after the game started";
}

// "loop 1; 1 header of no call section, and 2 call lines under it": the lines set aside by
// where they stand.
std::string setAsideParts(const LoadRecord& r) {
  std::string out;
  bool inLists = false;
  for (const auto& list : r.lists) inLists = inLists || list.setAside > 0;
  // The list counts are left out only when no list has a line set aside and there are dead headers
  // to name instead.
  if (inLists || r.deadHeaders == 0) out = callCounts(true);
  if (r.deadHeaders == 0) return out;
  if (!out.empty()) out += "; ";
  out += std::to_string(r.deadHeaders) +
         (r.deadHeaders == 1 ? " header of no call section" : " headers of no call section");
  if (r.callsUnderDeadHeaders > 0)
    out += ", and " + std::to_string(r.callsUnderDeadHeaders) +
           (r.callsUnderDeadHeaders == 1 ? " call line" : " call lines") +
           (r.deadHeaders == 1 ? " under it" : " under them");
  return out;
}

}  // namespace

// Drops exactly what configFolder returned, so folder and name together always give configPath
// again; with no separator nothing is dropped.
std::string_view configName() { return std::string_view(configPath).substr(configFolder().size()); }

std::string loadLogPath() { return std::string(configFolder()) + std::string(logName); }

std::string noticeText(std::size_t linesNotUsed) {
  return "Corvantide: " + std::to_string(linesNotUsed) +
         (linesNotUsed == 1 ? " line of " : " lines of ") + std::string(configName()) +
         (linesNotUsed == 1 ? " is" : " are") + " not used; " + std::string(logName) + " says why";
}

std::string unreadNoticeText() {
  return "Corvantide: " + std::string(configName()) +
         " could not be read (is another program holding it open?), so no calls run; save it "
         "again to reload it";
}

namespace {

// "Corvantide 0.1.0: load 3 (switched on)": the head of the log's first line.
std::string loadHeading() {
  // The version must be a string literal, as it is joined to its neighbours when compiled. No line
  // end here: both callers continue the line.
  return "Corvantide " CORVANTIDE_VERSION ": load " + std::to_string(loadRecord.number) + " (" +
         reasonWords(loadRecord.reason) + ")";
}

}  // namespace

std::string loadLogText() {
  const auto& r = loadRecord;
  const auto file = configName();
  std::string out = loadHeading() + whenWords(r) + "\n";
  if (r.wroteDefault) out += escaped(file) + " was not there: the default file was written\n";
  // A failed read adds its error but does not end the log: the settings and counts below are still
  // written.
  switch (r.read) {
    case FileRead::read: break;
    case FileRead::missing:
    case FileRead::unreadable:
    case FileRead::tooLarge:
      out += diagnosticLine(
          file, 0, 0, Level::error,
          r.read == FileRead::missing    ? "the file is not there and could not be written, so the "
                                           "plugin has no calls; its settings stay as they were"
          : r.read == FileRead::tooLarge ? "the file is too large to read into memory, so the "
                                           "plugin has no calls; its settings stay as they were"
                                         : "the file cannot be read (a folder of that name, no "
                                           "access, or another program holding it open), so "
                                           "the plugin has no calls; its settings stay as they "
                                           "were");
      break;
  }
  out += "settings: modactivatekey " + keyLabel(settings.modActivateKey) +
         (r.keyNameGiven ? " (your file says \"" + r.keyName + "\")"
                         : std::string(" (not in your file, so the default)")) +
         ", defaultenabled " + onOff(settings.defaultEnabled) + ", writelog " +
         onOff(settings.writeLog) + ", shownotices " + onOff(settings.showNotices) +
         ", reloadonsave " + onOff(settings.reloadOnSave) + "\n";
  out += "catalogue: " + std::to_string(r.natives) + " natives\n";
  out += "calls that will run: " + callCounts(false) + "\n";
  out += "lines set aside: " + std::to_string(r.linesNotUsed());
  if (r.linesNotUsed() > 0) out += " (" + setAsideParts(r) + ")";
  out += "\n";
  if (r.incomplete) out += "memory ran out while this log was made: some lines may be missing\n";
  const std::string cut = "... the log stops here, at its limit of 64 KB\n";
  for (const auto& item : r.items) {
    auto line = diagnosticLine(file, item.line, item.column, item.level, item.text, item.detail);
    if (item.more > 0) line += repeatsLine(file, item.line, item.column, item.more);
    // The cut line's size is counted for each item, so there is still room for it when a later
    // item does not fit. The limit is lowered by faultLogRoom (10 * 1024 + 128 = 10368 bytes),
    // which fault lines may fill after the load. An item and its repeats line go in together or
    // not at all.
    if (out.size() + line.size() + cut.size() > loadLogLimit - faultLogRoom) {
      out += cut;
      break;
    }
    out += line;
  }
  return out;
}

namespace {

void writeLogFile() {
  const auto path = loadLogPath();
  // The paths are equal when the configuration file itself has the log's name.
  if (path == configPath) return;  // never over the player's file
  if (!settings.writeLog) {
    // A log left by an earlier load would name lines the file may no longer have: it becomes
    // one line saying the log is off. None is made where there was none.
    if (host::fileState(path.c_str()) != host::FileState::present) return;
    // This branch never calls keepLogForFaults, so faults of this load get no line in the file.
    const auto text = loadHeading() +
                      ": writelog=false, so this log is not written; write writelog=true "
                      "under [Settings] to see what the plugin does with each line\n";
    host::writeWholeFile(path.c_str(), text.data(), text.size());
    return;
  }
  const auto text = loadLogText();
  // Only after a successful write: the log is reopened as an existing file, and the text's size
  // becomes the offset of the first fault line.
  if (host::writeWholeFile(path.c_str(), text.data(), text.size()))
    keepLogForFaults(path, text.size());
}

}  // namespace

void writeLoadLog() {
  // Closing first also means that a write that is skipped, fails or runs out of memory leaves no
  // handle with the earlier load's offset.
  releaseLogForFaults();                     // the log is written anew, or not at all
  unlessMemoryRunsOut(writeLogFile, [] {});  // no memory for the log: the game goes on without it
}

}  // namespace corvantide
