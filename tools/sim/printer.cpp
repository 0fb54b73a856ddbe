#include "tools/sim/printer.h"

#include <algorithm>
#include <string_view>

#include "config/settings.h"
#include "exec/prepared.h"
#include "findings/quote.h"
#include "findings/words.h"
#include "host/fixed_natives.h"
#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"
#include "runtime/buttons.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/plugin_state.h"
#include "runtime/script.h"
#include "tools/common/quote.h"
#include "tools/sim/trace_values.h"
#include "tools/sim/trace_words.h"

namespace corvantide::simtool {

namespace {

using sim::HostOp;
using sim::OpKind;

Pointee pointeeAt(NativeHash hash, std::size_t index) {
  const auto found = signatures.find(hash);
  return found == signatures.end() ? Pointee::other : pointeeOf(paramsOf(found->second), index);
}

// The executor's player-context fetch (playerContextFetch), which comes before every call a
// list makes.
bool isContextFetch(const std::vector<HostOp>& ops, std::size_t i) {
  if (i + playerContextFetch.size() > ops.size()) return false;
  for (std::size_t k = 0; k < playerContextFetch.size(); ++k) {
    const auto& step = playerContextFetch[k];
    const auto& op = ops[i + k];
    switch (step.kind) {
      case ContextStepKind::init:
        if (op.kind != OpKind::nativeInit || op.value != step.hash) return false;
        break;
      case ContextStepKind::pushPed:
      case ContextStepKind::pushZero:
        if (op.kind != OpKind::nativePush64) return false;
        break;
      case ContextStepKind::call:
        if (op.kind != OpKind::nativeCall || op.value != step.hash) return false;
        break;
    }
  }
  return true;
}

// The value a context fetch at `i` got for `source` (player, ped or vehicle).
std::uint64_t contextAnswer(const std::vector<HostOp>& ops, std::size_t i, SlotSource source) {
  for (std::size_t k = 0; k < playerContextFetch.size(); ++k)
    if (playerContextFetch[k].kind == ContextStepKind::call &&
        playerContextFetch[k].answer == source)
      return ops[i + k].result;
  return 0;
}

}  // namespace

Printer::Printer(std::ostream& out, const Options& options)
    : out_(out), options_(options), seenRuns_(listRunCount) {}

// Prints the operations recorded since the last call.
void Printer::flush() {
  const auto& ops = sim::trace();
  if (!options_.json) queueListCalls();
  for (std::size_t i = 0; i < ops.size();) i = options_.json ? json(ops, i) : readable(ops, i);
  // A load never spans a yield, so one begun in this step has ended: it is shown even when no
  // native call follows it (the script's first frame loads and then only waits).
  if (loadStart_ != npos) announceLoad(ops, ops.size());
  // What is printed goes: memory stays flat however long the run.
  sim::dropTrace(ops.size());
}

// A scenario command, shown where it takes effect.
void Printer::note(const std::string& text) {
  if (options_.json) return;
  endFrame();
  printRepeats();
  previous_.clear();
  out_ << "> " << text << '\n';
}

void Printer::remark(const std::string& text) {
  if (options_.json) return;
  endFrame();
  printRepeats();
  previous_.clear();
  out_ << "  " << text << '\n';
}

void Printer::finish() {
  endFrame();
  printRepeats();
}

// The log as the last load wrote it, each line escaped ("no log" when there is none). The dry run
// keeps it in memory: the player's Corvantide.log in the folder is never read nor changed.
void Printer::printLog() {
  if (options_.json) return;
  const auto* log = sim::findMemoryFile(loadLogPath());
  if (log == nullptr || log->folder) {
    out_ << "  (no Corvantide.log)\n";
    return;
  }
  const std::string_view text = log->bytes;
  std::size_t from = 0;
  while (from < text.size()) {
    auto end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out_ << "  | " << tools::escaped(std::string_view(text).substr(from, end - from), 1000) << '\n';
    from = end + 1;
  }
}

void Printer::setAsideLines(ListId id) {
  if (options_.json) return;
  for (const auto& item : loadRecord.items) {
    if (item.slot != listIndex(id)) continue;
    auto shown = diagnosticLine("Corvantide.ini", item.line, item.column, item.level, item.text);
    if (item.more > 0) shown += repeatsLine("Corvantide.ini", item.line, item.column, item.more);
    std::size_t from = 0;
    for (auto end = shown.find('\n'); end != std::string::npos; end = shown.find('\n', from)) {
      remark(setAsideLine(std::string_view(shown).substr(from, end - from)));
      from = end + 1;
    }
  }
}

void Printer::letGo(Button button) {
  if (options_.json || !scriptSwitchedOn() || !buttonState(button).held) return;
  const auto level = pendingLevels[static_cast<std::size_t>(button)];
  if (level < 1) return remark(letGoBeforeLevelOne());
  const auto id = onceListId(button, level);
  remark(letGoAtLevel(id, loadRecord.lists[listIndex(id)]));
  setAsideLines(id);
}

// --- JSON: one object per operation ---
std::size_t Printer::json(const std::vector<HostOp>& ops, std::size_t i) {
  const auto& op = ops[i];
  if (op.kind == OpKind::fileState) refreshNames();  // a load begins: names may change
  out_ << "{\"frame\":" << op.frame << ",\"time\":" << op.time << ",\"op\":";
  switch (op.kind) {
    case OpKind::scriptWait: out_ << "\"scriptWait\",\"ms\":" << op.value; break;
    case OpKind::nativeInit:
      out_ << "\"nativeInit\",\"hash\":\"" << hex(op.value, 16) << '"' << nameField(op.value);
      jsonHash_ = op.value;
      jsonPushes_ = 0;
      break;
    case OpKind::nativePush64: {
      out_ << "\"nativePush64\",\"value\":\"" << hex(op.value, 16) << '"';
      if (op.hasText) out_ << ",\"text\":" << jsonString(op.text);
      const auto index = jsonPushes_++;
      if (!op.cell.empty()) {
        const auto pointee = pointeeAt(jsonHash_, index);
        out_ << ",\"cell\":{\"bytes\":" << op.cell.size() << ",\"pointee\":\""
             << pointeeName(pointee) << "\",\"held\":" << placeContents(op.cell, pointee, true)
             << '}';
      }
      break;
    }
    case OpKind::nativeCall:
      out_ << "\"nativeCall\",\"hash\":\"" << hex(op.value, 16) << '"' << nameField(op.value)
           << ",\"result\":" << op.result;
      if (op.faulted) {
        char room[160];
        FixedText what(room, sizeof room);
        writeFaultWhat(what, op.fault);
        out_ << ",\"fault\":" << jsonString(std::string(what.view()));
      }
      break;
    case OpKind::keyState:
      out_ << "\"keyState\",\"key\":" << op.value << ",\"down\":" << (op.result ? "true" : "false");
      break;
    case OpKind::tickCount: out_ << "\"tickCount\",\"result\":" << op.result; break;
    case OpKind::keyScan:
      out_ << "\"keyScan\",\"char\":" << op.value << ",\"result\":" << op.result;
      break;
    case OpKind::fileState:
      out_ << "\"fileState\",\"result\":\""
           << (op.result == 0   ? "present"
               : op.result == 1 ? "absent"
                                : "unknown")
           << '"';
      break;
    case OpKind::renameNoReplace:
      out_ << "\"renameNoReplace\",\"ok\":" << (op.result ? "true" : "false");
      break;
    case OpKind::writeFile:
      out_ << "\"writeFile\",\"path\":" << jsonString(op.text) << ",\"bytes\":" << op.value
           << ",\"ok\":" << (op.result ? "true" : "false");
      break;
    case OpKind::fileStamp:
      out_ << "\"fileStamp\",";
      if (op.result == ~0ULL)
        out_ << "\"stamp\":null";
      else
        out_ << "\"size\":" << op.value << ",\"time\":" << op.result;
      break;
  }
  out_ << "}\n";
  return i + 1;
}

std::string Printer::nameField(NativeHash hash) {
  const auto name = nameOf(hash);
  return name.empty() ? std::string() : ",\"name\":" + jsonString(name);
}

// --- Readable: per frame, what the player sees and the calls the lists made ---
std::size_t Printer::readable(const std::vector<HostOp>& ops, std::size_t i) {
  const auto& op = ops[i];
  switch (op.kind) {
    case OpKind::scriptWait:
      if (op.value != 0) {
        line(op, "pause " + std::to_string(op.value) + " ms");
        pausedFrame_ = op.frame;
      } else {
        pausedFrame_ = noFrame;
      }
      return i + 1;
    case OpKind::keyState:
      if (options_.verbose) line(op, "key " + keyName(op.value) + (op.result ? ": down" : ": up"));
      return i + 1;
    case OpKind::tickCount:
      if (options_.verbose) line(op, "tick count " + std::to_string(op.result));
      return i + 1;
    case OpKind::keyScan: return i + 1;
    case OpKind::fileState: loadStart_ = i; return i + 1;
    case OpKind::renameNoReplace: return i + 1;
    case OpKind::writeFile:
      if (options_.verbose)
        line(op, (op.result ? "log written: " : "log not written: ") + tools::escaped(op.text) +
                     " (" + std::to_string(op.value) + " bytes)");
      return i + 1;
    case OpKind::fileStamp:
      if (options_.verbose)
        line(op, op.result == ~0ULL ? std::string("file stamp: none")
                                    : "file stamp: " + std::to_string(op.value) + " bytes, time " +
                                          std::to_string(op.result));
      return i + 1;
    case OpKind::nativeInit: return sequence(ops, i);
    default:
      line(op, "stray operation");  // a push or call without nativeInit: never expected
      return i + 1;
  }
}

// One native sequence: nativeInit, pushes, and nativeCall if it was invoked.
std::size_t Printer::sequence(const std::vector<HostOp>& ops, std::size_t i) {
  announceLoad(ops, i);
  const auto hash = ops[i].value;
  std::vector<const HostOp*> pushes;
  std::size_t j = i + 1;
  for (; j < ops.size() && ops[j].kind == OpKind::nativePush64; ++j) pushes.push_back(&ops[j]);
  const bool invoked = j < ops.size() && ops[j].kind == OpKind::nativeCall;
  const auto end = invoked ? j + 1 : j;
  const HostOp* called = invoked ? &ops[j] : nullptr;

  if (listCallNext_) {  // the context queries came just before: this is a list call
    listCallNext_ = false;
    const auto context = contextLine_;
    contextLine_ = npos;
    line(ops[i], callText(hash, pushes, called, true));
    const bool loop = current_ != nullptr && current_->list.loop;
    if (loop && (current_->runStart || loopFrom_ == npos)) {
      closeLoopRun();
      loopFrom_ = context != npos ? context : lines_.size() - 1;
    }
    for (const auto& mark : marks_) line(ops[i], "  " + mark);
    if (loop) loopTo_ = lines_.size();
    return end;
  }
  // One of the plugin's own natives faulted (a poll, a subtitle, the player context before a
  // list's call): the mark alone; the rest of that frame does nothing.
  if (called && called->faulted) {
    line(ops[i], faultMark(nameOf(hash), called->fault, false));
    return end;
  }
  if (hash == isControlPressed.hash) {
    if (options_.verbose && pushes.size() == 2)
      line(ops[i], "poll " + buttonOfControl(pushes[1]->value) +
                       (invoked && ops[j].result ? ": pressed" : ": up"));
    return end;
  }
  if (hash == beginTextCommandPrint.hash || hash == endTextCommandPrint.hash) return end;
  if (hash == addTextComponentSubstringPlayerName.hash) {
    line(ops[i], "subtitle " + (pushes.empty() ? std::string("?") : readableText(pushes[0]->text)));
    return end;
  }
  if (isContextFetch(ops, i)) {
    if (options_.verbose) {
      line(ops[i], "player context: player " +
                       std::to_string(contextAnswer(ops, i, SlotSource::player)) + ", ped " +
                       std::to_string(contextAnswer(ops, i, SlotSource::ped)) + ", vehicle " +
                       std::to_string(contextAnswer(ops, i, SlotSource::vehicle)));
      contextLine_ = lines_.size() - 1;
    }
    listCallNext_ = true;
    return i + playerContextFetch.size();
  }
  // A context fetch that a fault in one of its natives cut short (the fault is shown after).
  if (std::any_of(playerContextFetch.begin(), playerContextFetch.end(),
                  [&](const ContextStep& step) { return step.hash == hash; }))
    return end;
  line(ops[i], callText(hash, pushes, called, false));  // never expected: shown as it is
  return end;
}

// A native sequence as a call line. When it is a list's call (`fromList`), it is the next one
// the runs of this step made, as their outcomes and the prepared lists tell, and its texts come
// from the list itself.
std::string Printer::callText(NativeHash hash, const std::vector<const HostOp*>& pushes,
                              const HostOp* called, bool fromList) {
  marks_.clear();
  const bool invoked = called != nullptr;
  const ListedCall* listed = nullptr;
  if (fromList && nextListed_ < listed_.size()) {
    listed = &listed_[nextListed_++];
    if (preparedList(listed->list).calls[listed->callIndex].hash != hash) listed = nullptr;
  }
  current_ = listed;
  const NativeCall* call = listed ? &callList(listed->list)[listed->callIndex] : nullptr;
  const PreparedArgument* prepared =
      listed ? preparedList(listed->list).arguments.data() +
                   preparedList(listed->list).calls[listed->callIndex].firstArgument
             : nullptr;
  // The name is the file's text (a catalogue entry may hold any byte): escaped like all of it.
  std::string text = tools::escaped(nameOf(hash));
  if (text.empty()) text = hex(hash, 16);
  text += '(';
  const auto signature = signatures.find(hash);
  const bool known = signature != signatures.end();
  const auto params = known ? paramsOf(signature->second) : ParamList{};
  for (std::size_t k = 0; k < pushes.size(); ++k) {
    if (k > 0) text += ", ";
    const bool typed = k < params.params.size();
    // An "&" argument: the text written, the place the native got, and with --verbose what the
    // place held when the native was called.
    if ((prepared && prepared[k].cell != PreparedArgument::noCell) || !pushes[k]->cell.empty()) {
      text += call && k < call->args.size() ? plainOrQuoted(call->args[k]) : std::string("&");
      text.append(" \u2192 ").append(placeWord);
      if (options_.verbose && !pushes[k]->cell.empty())
        text += " [" + placeContents(pushes[k]->cell, pointeeAt(hash, k), false) + "]";
      continue;
    }
    const auto shown =
        typed ? argumentText(*pushes[k], params.params[k]) : hex(pushes[k]->value, 0);
    text += shown;
    // A hash is shown with the text it was made from, when that was a name.
    if (typed && invoked && call && k < call->args.size() && params.params[k] == ParamType::HASH &&
        !call->args[k].starts_with("0x") && !call->args[k].starts_with("0X"))
      text += " (" + readableText(call->args[k]) + ")";
  }
  // The native faulted (the simulated host models a number given to a pointer parameter as the
  // fault it is in the game): what the plugin did.
  if (invoked && called->faulted)
    marks_.push_back(faultMark(text.substr(0, text.find('(')), called->fault, fromList));
  if (invoked) return text + ')';
  text += pushes.empty() ? "..." : ", ...";
  text += ") ";
  const auto section = listed ? listName(listed->list) : std::string();
  if (call && listed->failure && listed->failure->argumentIndex < call->args.size()) {
    const auto index = listed->failure->argumentIndex;
    text += notReadable(index + 1, readableText(call->args[index]), section);
  } else {
    text += notReadable(0, {}, section);
  }
  return text;
}

// The calls the list runs of the last step made, in the order they were made: the runs in the
// order of their numbers, and in each the calls its outcome says it got to.
void Printer::queueListCalls() {
  listed_.clear();
  nextListed_ = 0;
  std::vector<std::size_t> runs;
  for (std::size_t index = 0; index < callListCount; ++index)
    if (lastOutcomes[index].run > seenRuns_) runs.push_back(index);
  std::sort(runs.begin(), runs.end(),
            [](std::size_t a, std::size_t b) { return lastOutcomes[a].run < lastOutcomes[b].run; });
  for (const auto index : runs) {
    const auto& outcome = lastOutcomes[index];
    seenRuns_ = std::max(seenRuns_, outcome.run);
    const auto id = listAt(index);
    const auto& calls = preparedList(id).calls;
    auto end =
        outcome.failure ? std::min(outcome.failure->callIndex + 1, calls.size()) : calls.size();
    // A fault ends the run at its call (set aside since: it counts here all the same), or before
    // it when the fault came in the player-context fetch.
    const auto& fault = outcome.fault;
    if (fault)
      end = std::min<std::size_t>(fault->callIndex + (fault->inFetch ? 0u : 1u), calls.size());
    bool first = true;
    for (std::size_t call = 0; call < end; ++call) {
      if (calls[call].skipped && !(fault && !fault->inFetch && fault->callIndex == call)) continue;
      const bool failed = outcome.failure && outcome.failure->callIndex == call;
      listed_.push_back({id, call, failed ? &*outcome.failure : nullptr, first});
      first = false;
    }
  }
}

void Printer::announceLoad(const std::vector<HostOp>& ops, std::size_t before) {
  if (loadStart_ == npos) return;
  const auto& start = ops[loadStart_];
  bool written = false;
  for (std::size_t k = loadStart_; k < before; ++k)
    written = written || (ops[k].kind == OpKind::renameNoReplace && ops[k].result);
  loadStart_ = npos;
  refreshNames();
  // The lists are new: their first runs are shown in full.
  closeLoopRun();
  loopShown_.clear();
  std::string text = "load Corvantide.ini";
  if (start.result == 1)
    text += written ? " (no file: default written)" : " (no file: could not write one)";
  else
    text += fileNotRead(loadRecord.read);
  // The counts and the lines set aside are the load's own record: what will run, not what
  // was written.
  const auto& record = loadRecord;
  text += ": on/off key " + keyName(settings.modActivateKey) + ", starts " +
          (settings.defaultEnabled ? "on" : "off") + ", " + std::to_string(names.size()) +
          " natives, loop list " + std::to_string(record.lists[0].willRun) + " calls";
  std::string setAside;
  forEachCallList([&](ListId id, const CallList&) {
    const auto& counts = record.lists[listIndex(id)];
    if (!id.loop && counts.willRun > 0)
      text += ", " + listTag(id) + " " + std::to_string(counts.willRun);
    if (counts.setAside > 0)
      setAside +=
          (setAside.empty() ? "" : ", ") + listTag(id) + " " + std::to_string(counts.setAside);
  });
  if (!setAside.empty()) text += "; set aside: " + setAside;
  line(start, text);
  for (const auto& item : record.items) {
    auto shown = diagnosticLine("Corvantide.ini", item.line, item.column, item.level, item.text,
                                item.detail);
    if (item.more > 0) shown += repeatsLine("Corvantide.ini", item.line, item.column, item.more);
    std::size_t from = 0;
    for (auto end = shown.find('\n'); end != std::string::npos; end = shown.find('\n', from)) {
      line(start, "  " + shown.substr(from, end - from));
      from = end + 1;
    }
  }
}

void Printer::refreshNames() {
  byHash_.clear();
  for (const auto& [name, hash] : names) byHash_.emplace(hash, name);  // first name of a hash
}

std::string Printer::nameOf(NativeHash hash) {
  if (byHash_.empty() && !names.empty()) refreshNames();
  if (const auto found = byHash_.find(hash); found != byHash_.end()) return found->second;
  // The natives the plugin calls by fixed hash are named even when the file lacks them.
  return std::string(fixedNativeName(hash));
}

// Lines are gathered per frame; a frame that shows exactly what the one before showed is
// folded into a count, so a loop list running every frame does not drown the trace. A frame that
// shows nothing is not printed, and the count says which of its frames showed that.
void Printer::line(const HostOp& op, const std::string& text) {
  if (op.frame != frame_) {
    endFrame();
    frame_ = op.frame;
    frameTime_ = op.time;
  }
  if (pausedFrame_ != noFrame && op.frame != pausedFrame_) {
    lines_.push_back(afterPause(pausedFrame_));
    pausedFrame_ = noFrame;
  }
  lines_.push_back(text);
}

// Ends the loop section's run gathered in lines_: a run whose lines are those last shown in full
// becomes one line that says so, so the player's own calls are not buried under a copy of the loop
// section every frame; any other run is shown in full and remembered.
void Printer::closeLoopRun() {
  if (loopFrom_ == npos) return;
  const auto from = lines_.begin() + static_cast<std::ptrdiff_t>(loopFrom_);
  const auto to = lines_.begin() + static_cast<std::ptrdiff_t>(loopTo_);
  if (!loopShown_.empty() && std::equal(from, to, loopShown_.begin(), loopShown_.end())) {
    *from = loopRanAsBefore(loopShownFrame_);
    lines_.erase(from + 1, to);
  } else {
    loopShown_.assign(from, to);
    loopShownFrame_ = frame_;
  }
  loopFrom_ = loopTo_ = npos;
}

void Printer::endFrame() {
  closeLoopRun();
  contextLine_ = npos;
  if (lines_.empty()) return;
  if (lines_ == previous_) {
    if (repeats_ == 0) {
      firstRepeat_ = frame_;
      repeatStep_ = 0;
    } else if (repeats_ == 1) {
      repeatStep_ = frame_ - lastRepeat_;
    } else if (frame_ - lastRepeat_ != repeatStep_) {
      repeatStep_ = 0;  // not evenly spaced
    }
    if (repeats_ < listedRepeats) repeatFrames_[repeats_] = frame_;
    ++repeats_;
    lastRepeat_ = frame_;
  } else {
    printRepeats();
    out_ << "frame " << frame_ << " (" << frameTime_ << " ms)\n";
    for (const auto& text : lines_) out_ << "  " << text << '\n';
    previous_ = std::move(lines_);
  }
  lines_.clear();
}

void Printer::printRepeats() {
  if (repeats_ == 0) return;
  if (repeats_ == 1) {
    out_ << "frame " << firstRepeat_ << ": the same\n";
  } else if (repeatStep_ == 1) {
    out_ << "frames " << firstRepeat_ << " to " << lastRepeat_ << ": the same, each\n";
  } else {
    // Frames between showed nothing: say which frames showed it, or how many and how spaced.
    out_ << "frames " << firstRepeat_ << " to " << lastRepeat_ << ": the same in ";
    if (repeats_ <= listedRepeats) {
      for (std::size_t k = 0; k < repeats_; ++k)
        out_ << (k == 0 ? "" : k + 1 == repeats_ ? " and " : ", ") << repeatFrames_[k];
    } else if (repeatStep_ > 1) {
      out_ << repeats_ << " frames, one every " << repeatStep_;
    } else {
      out_ << repeats_ << " of them";
    }
    out_ << ", nothing in the others\n";
  }
  repeats_ = 0;
}

}  // namespace corvantide::simtool
