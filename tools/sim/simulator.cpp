#include "tools/sim/simulator.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "config/settings.h"
#include "exec/executor.h"
#include "exec/out_arguments.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"
#include "runtime/buttons.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/plugin_state.h"
#include "runtime/script.h"
#include "runtime/words.h"
#include "tools/common/quote.h"
#include "tools/sim/scenario_files.h"

namespace corvantide::simtool {

namespace {

using sim::HostOp;
using sim::OpKind;

std::string hex(std::uint64_t value, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%0*" PRIX64, digits, value);
  return buffer;
}

// User text in the trace (subtitles, argument texts) goes through the tools' one quoting: no byte
// of it can drive the terminal or break the JSON.
std::string jsonString(std::string_view text) { return tools::jsonQuoted(text); }
std::string readableText(std::string_view text) { return tools::quoted(text); }

// --- Out-argument cells: what a cell held when its native was called, by what it points to ---

template <class T>
T cellAt(const std::string& cell, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= cell.size()) std::memcpy(&value, cell.data() + offset, sizeof value);
  return value;
}

const char* pointeeName(Pointee pointee) {
  switch (pointee) {
    case Pointee::floatValue: return "float";
    case Pointee::boolValue: return "bool";
    case Pointee::hashValue: return "hash";
    case Pointee::handle: return "handle";
    case Pointee::vector3: return "vector3";
    case Pointee::text: return "text";
    case Pointee::none:
    case Pointee::other: break;
  }
  return "other";
}

// A float as a JSON value: a number, or a string for what JSON numbers cannot say.
std::string floatText(float value, bool json) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return json && !std::isfinite(value) ? "\"" + std::string(buffer) + "\"" : buffer;
}

// The cell's contents, compactly: a float, a number, a hash, three floats (a Vector3 lays out
// each in 8 bytes), the text up to its NUL, or the first 8 bytes of a cell of unknown layout.
std::string cellContents(const std::string& cell, Pointee pointee, bool json) {
  switch (pointee) {
    case Pointee::floatValue: return floatText(cellAt<float>(cell, 0), json);
    case Pointee::boolValue: return std::to_string(cellAt<std::int32_t>(cell, 0));
    case Pointee::handle: return std::to_string(cellAt<std::uint32_t>(cell, 0));
    case Pointee::hashValue: {
      const auto text = hex(cellAt<std::uint32_t>(cell, 0), 8);
      return json ? "\"" + text + "\"" : text;
    }
    case Pointee::vector3:
      return (json ? "[" : "") + floatText(cellAt<float>(cell, 0), json) + ", " +
             floatText(cellAt<float>(cell, 8), json) + ", " +
             floatText(cellAt<float>(cell, 16), json) + (json ? "]" : "");
    case Pointee::text: {
      const std::string_view bytes(cell);
      const auto text = bytes.substr(0, bytes.find('\0'));
      return json ? jsonString(text) : readableText(text);
    }
    case Pointee::none:
    case Pointee::other: break;
  }
  const auto text = hex(cellAt<std::uint64_t>(cell, 0), 16);
  return json ? "\"" + text + "\"" : text;
}

std::string keyName(std::uint64_t vk) {
  const auto name = vk <= 0xFF ? keyCodeName(static_cast<std::uint32_t>(vk)) : std::string();
  return name.empty() ? hex(vk, 2) : name;
}

std::string buttonOfControl(std::uint64_t control) {
  for (const auto button : allButtons)
    if (static_cast<std::uint64_t>(padControlIds[static_cast<std::size_t>(button)]) == control)
      return std::string(1, buttonLetter(button));
  return "?";
}

class Printer {
 public:
  // Runs recorded before the printer was made are not this scenario's.
  Printer(std::ostream& out, const Options& options)
      : out_(out), options_(options), seenRuns_(listRunCount) {}

  // Prints the operations recorded since the last call.
  void flush() {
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
  void note(const std::string& text) {
    if (options_.json) return;
    endFrame();
    printRepeats();
    previous_.clear();
    out_ << "> " << text << '\n';
  }

  void finish() {
    endFrame();
    printRepeats();
  }

  // The log as the last load wrote it, each line escaped ("no log" when there is none).
  void printLog() {
    if (options_.json) return;
    std::string text;
    std::FILE* file = std::fopen(loadLogPath().c_str(), "rb");
    if (file != nullptr) {
      char chunk[4096];
      std::size_t got = 0;
      while (text.size() < 2 * loadLogLimit && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
      std::fclose(file);
    }
    if (file == nullptr) {
      out_ << "  (no Corvantide.log)\n";
      return;
    }
    std::size_t from = 0;
    while (from < text.size()) {
      auto end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      out_ << "  | " << tools::escaped(std::string_view(text).substr(from, end - from), 1000)
           << '\n';
      from = end + 1;
    }
  }

 private:
  // --- JSON: one object per operation ---
  std::size_t json(const std::vector<HostOp>& ops, std::size_t i) {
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
               << pointeeName(pointee) << "\",\"held\":" << cellContents(op.cell, pointee, true)
               << '}';
        }
        break;
      }
      case OpKind::nativeCall:
        out_ << "\"nativeCall\",\"hash\":\"" << hex(op.value, 16) << '"' << nameField(op.value)
             << ",\"result\":" << op.result;
        break;
      case OpKind::keyState:
        out_ << "\"keyState\",\"key\":" << op.value
             << ",\"down\":" << (op.result ? "true" : "false");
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

  static Pointee pointeeAt(NativeHash hash, std::size_t index) {
    const auto found = signatures.find(hash);
    return found == signatures.end() ? Pointee::other : pointeeOf(found->second, index);
  }

  std::string nameField(NativeHash hash) {
    const auto name = nameOf(hash);
    return name.empty() ? std::string() : ",\"name\":" + jsonString(name);
  }

  // --- Readable: per frame, what the player sees and the calls the lists made ---
  std::size_t readable(const std::vector<HostOp>& ops, std::size_t i) {
    const auto& op = ops[i];
    switch (op.kind) {
      case OpKind::scriptWait:
        if (op.value != 0) line(op, "pause " + std::to_string(op.value) + " ms");
        return i + 1;
      case OpKind::keyState:
        if (options_.verbose)
          line(op, "key " + keyName(op.value) + (op.result ? ": down" : ": up"));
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
                                      : "file stamp: " + std::to_string(op.value) +
                                            " bytes, time " + std::to_string(op.result));
        return i + 1;
      case OpKind::nativeInit: return sequence(ops, i);
      default:
        line(op, "stray operation");  // a push or call without nativeInit: never expected
        return i + 1;
    }
  }

  // One native sequence: nativeInit, pushes, and nativeCall if it was invoked.
  std::size_t sequence(const std::vector<HostOp>& ops, std::size_t i) {
    announceLoad(ops, i);
    const auto hash = ops[i].value;
    std::vector<const HostOp*> pushes;
    std::size_t j = i + 1;
    for (; j < ops.size() && ops[j].kind == OpKind::nativePush64; ++j) pushes.push_back(&ops[j]);
    const bool invoked = j < ops.size() && ops[j].kind == OpKind::nativeCall;
    const auto end = invoked ? j + 1 : j;

    if (listCallNext_) {  // the context queries came just before: this is a list call
      listCallNext_ = false;
      line(ops[i], callText(hash, pushes, invoked, true));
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
      line(ops[i],
           "subtitle " + (pushes.empty() ? std::string("?") : readableText(pushes[0]->text)));
      return end;
    }
    if (isContextFetch(ops, i)) {
      if (options_.verbose)
        line(ops[i], "player context: player " +
                         std::to_string(contextAnswer(ops, i, SlotSource::player)) + ", ped " +
                         std::to_string(contextAnswer(ops, i, SlotSource::ped)) + ", vehicle " +
                         std::to_string(contextAnswer(ops, i, SlotSource::vehicle)));
      listCallNext_ = true;
      return i + playerContextFetch.size();
    }
    line(ops[i], callText(hash, pushes, invoked, false));  // never expected: shown as it is
    return end;
  }

  // A native sequence as a call line. When it is a list's call (`fromList`), it is the next one
  // the runs of this step made, as their outcomes and the prepared lists tell, and its texts come
  // from the list itself.
  std::string callText(NativeHash hash, const std::vector<const HostOp*>& pushes, bool invoked,
                       bool fromList) {
    const ListedCall* listed = nullptr;
    if (fromList && nextListed_ < listed_.size()) {
      listed = &listed_[nextListed_++];
      if (preparedList(listed->list).calls[listed->callIndex].hash != hash) listed = nullptr;
    }
    const NativeCall* call = listed ? &callList(listed->list)[listed->callIndex] : nullptr;
    const PreparedArgument* prepared =
        listed ? preparedList(listed->list).arguments.data() +
                     preparedList(listed->list).calls[listed->callIndex].firstArgument
               : nullptr;
    std::string text = nameOf(hash);
    if (text.empty()) text = hex(hash, 16);
    text += '(';
    const auto signature = signatures.find(hash);
    for (std::size_t k = 0; k < pushes.size(); ++k) {
      if (k > 0) text += ", ";
      const bool typed = signature != signatures.end() && k < signature->second.params.size();
      // An "&" argument: the text written, and what its cell held when the native was called.
      if ((prepared && prepared[k].cell != PreparedArgument::noCell) || !pushes[k]->cell.empty()) {
        text += call && k < call->args.size() ? plainOrQuoted(call->args[k]) : std::string("&");
        text += " \u2192 cell";
        if (!pushes[k]->cell.empty())
          text += " [" + cellContents(pushes[k]->cell, pointeeAt(hash, k), false) + "]";
        continue;
      }
      text += typed ? argument(*pushes[k], signature->second.params[k]) : hex(pushes[k]->value, 0);
      // A hash is shown with the text it was made from, when that was a name.
      if (typed && invoked && call && k < call->args.size() &&
          signature->second.params[k] == ParamType::HASH && !call->args[k].starts_with("0x") &&
          !call->args[k].starts_with("0X"))
        text += " (" + readableText(call->args[k]) + ")";
    }
    if (invoked) return text + ')';
    text += pushes.empty() ? "..." : ", ...";
    std::string why = "conversion failed";
    if (call && listed->failure && listed->failure->argumentIndex < call->args.size()) {
      const auto& failure = *listed->failure;
      why = std::string(failure.error.what()) + " (argument " +
            std::to_string(failure.argumentIndex + 1) + " " +
            readableText(call->args[failure.argumentIndex]) + ")";
    }
    return text + ") begun, not invoked: " + why + "; the rest of this list is dropped this run";
  }

  // The calls the list runs of the last step made, in the order they were made: the runs in the
  // order of their numbers, and in each the calls its outcome says it got to.
  void queueListCalls() {
    listed_.clear();
    nextListed_ = 0;
    std::vector<std::size_t> runs;
    for (std::size_t index = 0; index < callListCount; ++index)
      if (lastOutcomes[index].run > seenRuns_) runs.push_back(index);
    std::sort(runs.begin(), runs.end(), [](std::size_t a, std::size_t b) {
      return lastOutcomes[a].run < lastOutcomes[b].run;
    });
    for (const auto index : runs) {
      const auto& outcome = lastOutcomes[index];
      seenRuns_ = std::max(seenRuns_, outcome.run);
      const auto id = listAt(index);
      const auto& calls = preparedList(id).calls;
      const auto end =
          outcome.failure ? std::min(outcome.failure->callIndex + 1, calls.size()) : calls.size();
      for (std::size_t call = 0; call < end; ++call) {
        if (calls[call].skipped) continue;
        const bool failed = outcome.failure && outcome.failure->callIndex == call;
        listed_.push_back({id, call, failed ? &*outcome.failure : nullptr});
      }
    }
  }

  // The executor's player-context fetch (playerContextFetch), which comes before every call a
  // list makes.
  static bool isContextFetch(const std::vector<HostOp>& ops, std::size_t i) {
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
  static std::uint64_t contextAnswer(const std::vector<HostOp>& ops, std::size_t i,
                                     SlotSource source) {
    for (std::size_t k = 0; k < playerContextFetch.size(); ++k)
      if (playerContextFetch[k].kind == ContextStepKind::call &&
          playerContextFetch[k].answer == source)
        return ops[i + k].result;
    return 0;
  }

  // A text as written when it is printable ASCII, else quoted with escapes.
  static std::string plainOrQuoted(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    return plain ? std::string(text) : readableText(text);
  }

  static std::string argument(const HostOp& push, ParamType type) {
    const auto low = static_cast<std::uint32_t>(push.value);
    switch (type) {
      case ParamType::INT:
      case ParamType::BOOL: return std::to_string(static_cast<std::int32_t>(low));
      case ParamType::FLOAT: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g",
                      static_cast<double>(std::bit_cast<float>(low)));
        return buffer;
      }
      case ParamType::CHAR: return push.hasText ? readableText(push.text) : hex(push.value, 0);
      case ParamType::HASH: return hex(low, 8);
      case ParamType::PED: return "ped " + std::to_string(low);
      case ParamType::PLAYER: return "player " + std::to_string(low);
      case ParamType::VEHICLE: return "vehicle " + std::to_string(low);
      case ParamType::ENTITY: return "entity " + std::to_string(low);
    }
    return hex(push.value, 0);
  }

  void announceLoad(const std::vector<HostOp>& ops, std::size_t before) {
    if (loadStart_ == npos) return;
    const auto& start = ops[loadStart_];
    bool written = false;
    for (std::size_t k = loadStart_; k < before; ++k)
      written = written || (ops[k].kind == OpKind::renameNoReplace && ops[k].result);
    loadStart_ = npos;
    refreshNames();
    std::string text = "load Corvantide.ini";
    if (start.result == 1)
      text += written ? " (no file: default written)" : " (no file: could not write one)";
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
      auto shown = diagnosticLine("Corvantide.ini", item.line, item.column, item.level, item.text);
      if (item.more > 0) shown += repeatsLine("Corvantide.ini", item.line, item.column, item.more);
      std::size_t from = 0;
      for (auto end = shown.find('\n'); end != std::string::npos; end = shown.find('\n', from)) {
        line(start, "  " + shown.substr(from, end - from));
        from = end + 1;
      }
    }
  }

  void refreshNames() {
    byHash_.clear();
    for (const auto& [name, hash] : names) byHash_.emplace(hash, name);  // first name of a hash
  }

  std::string nameOf(NativeHash hash) {
    if (byHash_.empty() && !names.empty()) refreshNames();
    if (const auto found = byHash_.find(hash); found != byHash_.end()) return found->second;
    // The natives the plugin calls by fixed hash are named even when the file lacks them.
    return std::string(fixedNativeName(hash));
  }

  // Lines are gathered per frame; a frame that shows exactly what the one before showed is
  // folded into a count, so a loop list running every frame does not drown the trace.
  void line(const HostOp& op, const std::string& text) {
    if (op.frame != frame_) {
      endFrame();
      frame_ = op.frame;
      frameTime_ = op.time;
    }
    lines_.push_back(text);
  }

 public:
  void endFrame() {
    if (lines_.empty()) return;
    if (lines_ == previous_) {
      if (repeats_ == 0) firstRepeat_ = frame_;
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

  void printRepeats() {
    if (repeats_ == 0) return;
    if (repeats_ == 1)
      out_ << "frame " << firstRepeat_ << ": the same\n";
    else
      out_ << "frames " << firstRepeat_ << " to " << lastRepeat_ << ": the same, each\n";
    repeats_ = 0;
  }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  struct ListedCall {
    ListId list;
    std::size_t callIndex = 0;             // in the list, skipped calls counted
    const CallFailure* failure = nullptr;  // the call the run stopped at
  };
  std::ostream& out_;
  Options options_;
  std::uint64_t seenRuns_ = 0;
  std::vector<ListedCall> listed_;
  std::size_t nextListed_ = 0;
  NativeHash jsonHash_ = 0;  // the native begun last, and the pushes made to it so far
  std::size_t jsonPushes_ = 0;
  bool listCallNext_ = false;
  std::size_t loadStart_ = npos;
  std::uint64_t frame_ = static_cast<std::uint64_t>(-1);
  std::uint32_t frameTime_ = 0;
  std::vector<std::string> lines_, previous_;
  std::uint64_t repeats_ = 0, firstRepeat_ = 0, lastRepeat_ = 0;
  std::unordered_map<NativeHash, std::string> byHash_;
};

// Exhausted memory anywhere in a run stops it: the plugin drops a failed frame and loads a file it
// cannot hold as nothing, so without this a run short of memory would end as a success with a
// trace of a file that loaded nothing. Noted, then failed as if there were no handler.
void noteOutOfMemory() {
  sim::noteOutOfMemory();
  throw std::bad_alloc();
}

// The handler above for the length of a run; the one before it afterwards.
class OutOfMemoryHandler {
 public:
  OutOfMemoryHandler() : previous_(std::set_new_handler(&noteOutOfMemory)) {}
  ~OutOfMemoryHandler() { std::set_new_handler(previous_); }
  OutOfMemoryHandler(const OutOfMemoryHandler&) = delete;
  OutOfMemoryHandler& operator=(const OutOfMemoryHandler&) = delete;

 private:
  std::new_handler previous_;
};

}  // namespace

std::optional<std::string> runScenario(const std::vector<Command>& commands, const Options& options,
                                       std::ostream& out) {
  sim::resetHost();
  sim::controls().recordQueries = true;
  const OutOfMemoryHandler outOfMemoryHandler;
  std::optional<std::string> error;
  // Room for the reason, taken before the run: when memory has run out, saying so needs none.
  std::string reason;
  reason.reserve(160);
  const auto stopOutOfMemory = [&](std::string_view text, std::uint64_t frame) {
    if (!error) error.emplace(std::move(reason));
    error->assign(text);
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, frame).ptr;
    error->append(" at frame ").append(number, end).append("; the run stops here");
  };
  try {
    sim::registerScript(&scriptMain);
    Printer printer(out, options);
    const auto step = [&] {
      sim::stepFrame();
      printer.flush();
      if (sim::outOfMemoryAtStart())
        stopOutOfMemory(
            "out of memory while the script was starting (its first load of "
            "Corvantide.ini)",
            sim::frameCount());
      else if (sim::outOfMemory())
        stopOutOfMemory("out of memory in the simulated game", sim::frameCount());
      else if (!out)
        error = "the output cannot be written; the run stops here";
      return !error;
    };
    // Frames until `ms` of virtual time have passed, counted in 64 bits so that every wait ends.
    const auto waitFor = [&](std::uint32_t ms) {
      for (std::uint64_t elapsed = 0; elapsed < ms; elapsed += sim::controls().frameMs)
        if (!step()) return false;
      return true;
    };
    auto& controls = sim::controls();
    for (const auto& command : commands) {
      if (error) break;
      printer.note(command.source);
      const auto& n = command.numbers;
      switch (command.kind) {
        case CommandKind::frameTime: controls.frameMs = n[0]; break;
        case CommandKind::clock: sim::setTime(n[0]); break;
        case CommandKind::handles:
          controls.ped = n[0];
          controls.player = n[1];
          controls.vehicle = n[2];
          break;
        case CommandKind::frames:
          for (std::uint32_t i = 0; i < n[0] && step(); ++i) {
          }
          break;
        case CommandKind::wait: waitFor(n[0]); break;
        case CommandKind::key: controls.keysDown[n[0]] = command.down; break;
        case CommandKind::tap:
          controls.keysDown[n[0]] = true;
          step();
          controls.keysDown[n[0]] = false;
          break;
        case CommandKind::pad:
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = command.down;
          break;
        case CommandKind::hold:
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = true;
          waitFor(n[1]);
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = false;
          break;
        case CommandKind::writeIni:
          if (auto failed = replaceConfigFile(command.text))
            error = "line " + std::to_string(command.line) + ": write-ini: " + *failed +
                    "; the scenario stops here";
          else
            sim::noteFileWritten(host::configPath);  // its stamp changes, as a save's does
          break;
        case CommandKind::printLog: printer.printLog(); break;
        case CommandKind::deleteIni:
          if (auto failed = removeConfigFile())
            error = "line " + std::to_string(command.line) + ": delete-ini: " + *failed +
                    "; the scenario stops here";
          break;
        case CommandKind::unload: sim::unregisterScript(); break;
      }
    }
    sim::unregisterScript();
    printer.flush();
    printer.finish();
  } catch (const std::bad_alloc&) {
    sim::unregisterScript();
    stopOutOfMemory("out of memory in the simulator", sim::frameCount());
  }
  if (!error && !out) error = "the output cannot be written";
  return error;
}

}  // namespace corvantide::simtool
