#include "runtime/faults.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>
#include <vector>

#include "config/out_of_memory.h"
#include "exec/guard.h"
#include "exec/prepared.h"
#include "findings/quote.h"
#include "findings/words.h"
#include "host/host.h"
#include "natives/catalogue.h"
#include "runtime/load_log.h"
#include "runtime/messages.h"
#include "runtime/script.h"

namespace corvantide {

namespace {

// The likely cause of a fault in a call, in the checker's words, made at the load: the calls
// that give a plain number to a pointer parameter, sorted by the call's address.
struct Cause {
  const PreparedCall* call;
  std::string words;
};

// Everything the fault's report needs, made ready at the load.
struct Report {
  std::vector<Cause> causes;
  std::string fileName;  // "Corvantide.ini", escaped
  bool logOpen = false;
  std::uint64_t logEnd = 0;                   // where the next fault line goes
  std::size_t faults = 0;                     // faults stopped since the load
  std::size_t lines = 0;                      // of them, with a line in the log
  std::bitset<fixedNatives.size()> ownShown;  // own natives whose subtitle was shown
  bool reporting = false;                     // inside nativeFaulted
};
Report report;
// The parameter kinds of a call with a likely cause, kept from load to load.
ParamList causeParams;

// The line being written and the subtitle being made, and their pieces: fixed, so a fault
// allocates nothing, and static, so the report takes little of a stack that may have run out.
std::array<char, faultLineBytes> lineBuffer;
std::array<char, 512> wordsBuffer;
std::array<char, 160> nameBuffer;
std::array<char, 256> subtitleBuffer;

const std::string* causeOf(const PreparedCall* call) {
  const auto found = std::lower_bound(
      report.causes.begin(), report.causes.end(), call,
      [](const Cause& cause, const PreparedCall* wanted) { return cause.call < wanted; });
  return found != report.causes.end() && found->call == call ? &found->words : nullptr;
}

// The name a fault gives its native: the fixed native's own, or the catalogue's first name for
// the hash (the tools name a hash the same way), or nothing. A view into the catalogue's text.
std::string_view nameOf(const InFlight& native) {
  if (native.own) return native.own->name;
  for (const auto& [name, hash] : names)
    if (hash == native.call->hash) return name;
  return {};
}

// The native's name as the words show it, escaped; the hash when it has no name.
void appendName(FixedText& out, const InFlight& native) {
  const auto name = nameOf(native);
  if (!name.empty()) {
    appendEscaped(out, name);
    return;
  }
  out.append("the native 0x");
  for (int shift = 60; shift >= 0; shift -= 4)
    out.push_back("0123456789ABCDEF"[(native.call->hash >> shift) & 0xFu]);
}

// The fault's lines: "Corvantide.ini:44:1: error: NAME faulted inside the game (...): ...", and
// under it the likely cause, when the load found one.
void writeFaultLine(FixedText& out, const InFlight& native, const host::NativeFault& fault) {
  FixedText said(wordsBuffer.data(), wordsBuffer.size());
  FixedText named(nameBuffer.data(), nameBuffer.size());
  appendName(named, native);
  writeFaultWords(said, named.view(), fault, native.call != nullptr);
  const auto* cause = native.call ? causeOf(native.call) : nullptr;
  const std::size_t line = native.call ? native.call->line : 0;
  writeDiagnostic(out, report.fileName, line, 1, Level::error, said.view(),
                  cause ? std::string_view(*cause) : std::string_view());
  if (out.cut()) {  // the line still ends in a line end
    out.clear();
    writeDiagnostic(out, report.fileName, line, 1, Level::error, said.view().substr(0, 400));
  }
}

void showFaultSubtitle(const InFlight& native) {
  FixedText named(nameBuffer.data(), nameBuffer.size());
  appendName(named, native);
  FixedText out(subtitleBuffer.data(), subtitleBuffer.size());
  writeFaultSubtitle(out, named.view(), report.fileName, native.call ? native.call->line : 0,
                     report.logOpen && report.lines > 0);
  showNotice(out.view(), noticeMs);
}

bool isSubtitleNative(const FixedNative& native) {
  return native.hash == beginTextCommandPrint.hash ||
         native.hash == addTextComponentSubstringPlayerName.hash ||
         native.hash == endTextCommandPrint.hash;
}

// What each line's fault would most likely be caused by: a plain number given to a pointer.
void findFaultCauses() {
  report.fileName = escaped(configName());
  forEachCallList([&](ListId id, const CallList& list) {
    const auto& prepared = preparedList(id);
    for (std::size_t i = 0; i < prepared.calls.size() && i < list.size(); ++i) {
      const auto& call = prepared.calls[i];
      const auto k = call.numberForPointer;
      if (call.skipped || k == PreparedCall::noArgument || k >= list[i].args.size()) continue;
      const auto signature = signatures.find(call.hash);
      if (signature == signatures.end()) continue;
      readParamsOf(signature->second, causeParams);
      report.causes.push_back(
          {&call, noAddressCause(k, list[i].args[k], pointeeOf(causeParams, k))});
    }
  });
  std::sort(report.causes.begin(), report.causes.end(),
            [](const Cause& a, const Cause& b) { return a.call < b.call; });
}

}  // namespace

void prepareFaultReports() {
  report.faults = 0;
  report.lines = 0;
  report.ownShown.reset();
  report.causes.clear();
  // Short of memory, the faults are reported without their causes.
  unlessMemoryRunsOut(findFaultCauses, [] { report.causes.clear(); });
}

void keepLogForFaults(const std::string& path, std::size_t size) {
  releaseLogForFaults();
  report.logOpen = host::openLogForFaults(path.c_str());
  report.logEnd = size;
}

void releaseLogForFaults() noexcept {
  if (report.logOpen) host::closeLogForFaults();
  report.logOpen = false;
}

void afterListFault(ListId list, const CallFault& fault) {
  if (fault.inFetch) {
    if (const auto* own = decodeInFlight(nativeInFlight).own) afterOwnFault(*own);
    return;
  }
  const auto& calls = preparedList(list).calls;
  if (fault.callIndex < calls.size()) showFaultSubtitle({&calls[fault.callIndex], nullptr});
}

void afterOwnFault(const FixedNative& native) {
  frameWorkEnded = true;
  std::size_t index = 0;  // by hash: the named fixed natives are copies of the table's entries
  while (index < fixedNatives.size() && fixedNatives[index].hash != native.hash) ++index;
  // A subtitle of a fault in a subtitle's own native would fault again.
  if (index >= fixedNatives.size() || isSubtitleNative(native) || report.ownShown[index]) return;
  report.ownShown[index] = true;
  showFaultSubtitle({nullptr, &fixedNatives[index]});
}

void resetFaultReports() noexcept {
  releaseLogForFaults();
  report.faults = 0;
  report.lines = 0;
  report.logEnd = 0;
  report.ownShown.reset();
  report.causes.clear();
  frameWorkEnded = false;
  nativeInFlight = 0;
}

std::size_t faultsThisLoad() { return report.faults; }
std::size_t faultLinesThisLoad() { return report.lines; }

}  // namespace corvantide

namespace corvantide::host {

void nativeFaulted(const NativeFault& fault) noexcept {
  // A fault while a fault is being written (the log's own write) is left to the next handler.
  const auto native = decodeInFlight(nativeInFlight);
  if (report.reporting || (native.call == nullptr && native.own == nullptr)) return;
  report.reporting = true;
  ++report.faults;
  FixedText out(lineBuffer.data(), lineBuffer.size());
  if (report.lines < faultLinesShown) {
    writeFaultLine(out, native, fault);
    if (report.logOpen && writeLogAt(report.logEnd, out.view().data(), out.size())) {
      report.logEnd += out.size();
      ++report.lines;
    }
  } else {
    // After the last line shown, one line counts the rest; it is rewritten in place, longer
    // each time its count gains a digit, so it always ends the file.
    FixedText said(wordsBuffer.data(), wordsBuffer.size());
    writeFaultsNotShown(said, report.faults - report.lines);
    writeDiagnostic(out, report.fileName, 0, 0, Level::note, said.view());
    if (report.logOpen) writeLogAt(report.logEnd, out.view().data(), out.size());
  }
  report.reporting = false;
}

}  // namespace corvantide::host
