#include "fuzz/checks/config_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "config/settings.h"
#include "exec/executor.h"
#include "exec/out_arguments.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "platform/sim/sim_host.h"
#include "runtime/buttons.h"
#include "runtime/loader.h"
#include "runtime/plugin_state.h"

namespace corvantide::fuzz {

namespace {

constexpr const char* fileName = "Corvantide.ini";

// Everything one load leaves behind, in the order the tables hold it, copied out of the tables
// (which point into the texts a load keeps). The texts go into one string each, so a copy costs a
// few allocations whatever the file holds. A signature is what the table stores, its hash and its
// parameter text: the kinds are read from that text whenever they are asked for, so two loads
// with equal texts give equal kinds (and checkLoadIsLineByLine holds the kinds of a load to the
// plain reading).
struct Loaded {
  Settings settingsAfter;
  std::string nameTexts;                                      // every name, one after the other
  std::vector<std::pair<std::size_t, NativeHash>> nameTable;  // end of the name in nameTexts, hash
  std::string paramTexts;  // every parameter text, one after the other
  // The hash it is stored under, the hash it holds and the end of its parameter text.
  struct SignatureEntry {
    NativeHash key = 0;
    NativeHash hash = 0;
    std::size_t textEnd = 0;
    friend bool operator==(const SignatureEntry&, const SignatureEntry&) = default;
  };
  std::vector<SignatureEntry> signatureTable;
  CallList loop;
  std::array<std::array<CallList, maxLevel>, 4> once;
};

Loaded snapshot() {
  Loaded loaded{settings, {}, {}, {}, {}, loopList, onceLists};
  loaded.nameTable.reserve(names.size());
  for (const auto& [name, hash] : names) {
    loaded.nameTexts += name;
    loaded.nameTable.emplace_back(loaded.nameTexts.size(), hash);
  }
  loaded.signatureTable.reserve(signatures.size());
  for (const auto& [hash, signature] : signatures) {
    loaded.paramTexts += signature.paramText;
    loaded.signatureTable.push_back({hash, signature.hash, loaded.paramTexts.size()});
  }
  return loaded;
}

// The file's bytes as the host serves them (from memory when the driver keeps files there).
std::optional<std::string> readBytes(const char* path) {
  struct Into final : host::ReadStorage {
    std::string bytes;
    char* resize(std::size_t size) override {
      bytes.resize(size);
      return bytes.data();
    }
  } into;
  if (!host::readWholeFile(path, into)) return std::nullopt;
  return std::move(into.bytes);
}

std::optional<std::string> compareLoads(const Loaded& first, const Loaded& second) {
  std::ostringstream problem;
  if (first.settingsAfter.modActivateKey != second.settingsAfter.modActivateKey ||
      first.settingsAfter.defaultEnabled != second.settingsAfter.defaultEnabled)
    problem << "settings differ between two loads of one file";
  else if (first.nameTable.size() != second.nameTable.size())
    problem << "names: " << first.nameTable.size() << " then " << second.nameTable.size();
  else if (first.signatureTable.size() != second.signatureTable.size())
    problem << "signatures: " << first.signatureTable.size() << " then "
            << second.signatureTable.size();
  else if (first.loop.size() != second.loop.size())
    problem << "loop list: " << first.loop.size() << " then " << second.loop.size();
  else if (first.nameTable != second.nameTable || first.nameTexts != second.nameTexts)
    problem << "names differ between two loads of one file";
  else if (first.signatureTable != second.signatureTable || first.paramTexts != second.paramTexts)
    problem << "signatures differ between two loads of one file";
  else if (first.loop != second.loop)
    problem << "loop list differs between two loads of one file";
  else
    for (std::size_t b = 0; b < 4 && problem.tellp() == 0; ++b)
      for (std::size_t l = 0; l < maxLevel && problem.tellp() == 0; ++l)
        if (first.once[b][l] != second.once[b][l])
          problem << "once-list " << buttonLetter(static_cast<Button>(b)) << l + 1 << ": "
                  << first.once[b][l].size() << " then " << second.once[b][l].size() << " calls";
  if (problem.tellp() == 0) return std::nullopt;
  return problem.str();
}

std::optional<std::string> checkTables() {
  const auto key = settings.modActivateKey;
  const bool validKey =
      (key >= 0x70 && key <= 0x7B) || (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A);
  if (!validKey) return "on/off key " + std::to_string(key) + " is no key a name can give";
  std::unordered_set<NativeHash> namedHashes;
  for (const auto& [name, hash] : names) {
    if (signatures.find(hash) == signatures.end())
      return "name " + std::string(name) + " has a hash without a signature";
    namedHashes.insert(hash);
  }
  for (const auto& [hash, signature] : signatures)
    if (signature.hash != hash) return "a signature is stored under another hash";
  const auto listedHashesNamed = [&](const CallList& list) {
    for (const auto& call : list)
      if (!namedHashes.contains(call.hash)) return false;
    return true;
  };
  std::optional<std::string> problem;
  forEachCallList([&](ListId id, const CallList& list) {
    if (!problem && !listedHashesNamed(list))
      problem = listName(id) + " holds a hash no name gives";
  });
  return problem;
}

// Walks the trace of one run of `list` against the calls it should have made.
class TraceWalk {
 public:
  explicit TraceWalk(const std::vector<sim::HostOp>& ops) : ops_(ops) {}

  std::optional<std::string> check(const CallList& list, const ListOutcome& outcome) {
    const auto& result = outcome.failure;
    bool faulted = false;
    for (const auto& op : ops_)
      if (op.kind != sim::OpKind::nativeInit && op.kind != sim::OpKind::nativePush64 &&
          op.kind != sim::OpKind::nativeCall)
        return fail("a list run made a host operation other than a native call");
    const auto& c = sim::controls();
    const PlayerContext context{c.ped, c.player, c.vehicle};
    bool stopped = false;
    for (std::size_t index = 0; index < list.size() && !stopped; ++index) {
      const auto& call = list[index];
      const auto found = signatures.find(call.hash);
      const auto declared = found == signatures.end() ? ParamList{} : paramsOf(found->second);
      if (found == signatures.end() || declared.params.size() != call.args.size()) {
        if (result && result->callIndex == index) return fail("the run stopped at a skipped call");
        continue;
      }
      const auto& params = declared.params;
      std::size_t cells = 0;  // "&" arguments of this call so far
      // Their pushes, with what the cell must have held when the call was made.
      std::vector<std::pair<const sim::HostOp*, std::string>> cellsHeld;
      if (!expectContextFetch(context) || !expect(sim::OpKind::nativeInit, call.hash))
        return fail("call " + std::to_string(index) + ": context queries or nativeInit wrong");
      for (std::size_t arg = 0; arg < params.size(); ++arg) {
        const auto& text = call.args[arg];
        if (params[arg] == ParamType::CHAR) {
          const auto* op = next(sim::OpKind::nativePush64);
          // The host reads the copy up to its NUL, as the game does.
          if (op == nullptr || !op->hasText || op->text != text.substr(0, text.find('\0')))
            return fail("call " + std::to_string(index) + ": text argument not pushed as a copy");
          continue;
        }
        const auto pointee = pointeeOf(declared, arg);
        const bool out = pointee != Pointee::none && isOutArgumentText(text);
        std::optional<ConversionError> error;
        std::uint64_t slot = 0;
        if (out && cells == maxOutCells) {
          error = tooManyOutArguments;
        } else if (out) {
          ++cells;
          const auto converted = convertOutArgument(text, pointee);
          error = converted.error;
          slot = cellValue(converted.fill, context);
        } else {
          const auto converted = convertArgument(text, params[arg], context);
          error = converted.error;
          slot = converted.slot;
        }
        if (error) {
          if (!result || result->callIndex != index || result->argumentIndex != arg ||
              result->error.reading != error->reading || result->error.status != error->status ||
              result->error.place != error->place)
            return fail("call " + std::to_string(index) + ": a failing argument did not stop it");
          stopped = true;  // begun, not invoked; nothing may follow
          break;
        }
        if (out) {
          // The address of a cell that held the value, and zeros after it, when the call was
          // made (a stopped call's cells are never read).
          const auto* op = next(sim::OpKind::nativePush64);
          if (op == nullptr || outCellAt(op->value) == nullptr)
            return fail("call " + std::to_string(index) + ": & argument " + std::to_string(arg) +
                        " not pushed as the address of a cell");
          cellsHeld.emplace_back(op, std::string(outCellBytes, '\0'));
          std::memcpy(cellsHeld.back().second.data(), &slot, sizeof slot);
          continue;
        }
        if (!expect(sim::OpKind::nativePush64, slot))
          return fail("call " + std::to_string(index) + ": argument " + std::to_string(arg) +
                      " pushed wrong");
      }
      if (!stopped) {
        const auto* op = next(sim::OpKind::nativeCall);
        if (op == nullptr || op->value != call.hash)
          return fail("call " + std::to_string(index) + ": not invoked");
        // The host's native faulted: the run must stop right there, reporting it.
        if (op->faulted) {
          if (!outcome.fault || outcome.fault->inFetch || outcome.fault->callIndex != index)
            return fail("call " + std::to_string(index) + ": a fault did not stop the run there");
          faulted = stopped = true;
          continue;
        }
      }
      for (const auto& [op, held] : cellsHeld)
        if (!stopped && op->cell != held)
          return fail("call " + std::to_string(index) + ": a cell held something else");
    }
    if (result && !stopped) return fail("the run reported a failure that did not happen");
    if (outcome.fault && !faulted) return fail("the run reported a fault that did not happen");
    if (position_ != ops_.size()) return fail("operations after the end of the run");
    return std::nullopt;
  }

 private:
  const sim::HostOp* next(sim::OpKind kind) {
    if (position_ >= ops_.size() || ops_[position_].kind != kind) return nullptr;
    return &ops_[position_++];
  }
  bool expect(sim::OpKind kind, std::uint64_t value) {
    const auto* op = next(kind);
    return op != nullptr && op->value == value;
  }
  // The player-context fetch, as described by playerContextFetch, with the host's answers.
  bool expectContextFetch(const PlayerContext& context) {
    for (const auto& step : playerContextFetch) {
      bool ok = true;
      switch (step.kind) {
        case ContextStepKind::init: ok = expect(sim::OpKind::nativeInit, step.hash); break;
        case ContextStepKind::pushPed: ok = expect(sim::OpKind::nativePush64, context.ped); break;
        case ContextStepKind::pushZero: ok = expect(sim::OpKind::nativePush64, 0); break;
        case ContextStepKind::call: ok = expect(sim::OpKind::nativeCall, step.hash); break;
      }
      if (!ok) return false;
    }
    return true;
  }
  std::string fail(const std::string& what) const {
    return what + " (at host operation " + std::to_string(position_) + " of " +
           std::to_string(ops_.size()) + ")";
  }

  const std::vector<sim::HostOp>& ops_;
  std::size_t position_ = 0;
};

// The plain reading, into standard containers.
struct LineByLine {
  std::uint32_t modActivateKey = 0;
  bool defaultEnabled = false;
  std::map<std::string_view, NativeHash> names;  // views into the file's bytes
  struct Declared {
    std::vector<ParamType> params;
    std::vector<Pointee> pointees;  // one per parameter, none included
  };
  std::map<NativeHash, Declared> signatures;
  std::array<CallList, callListCount> lists;  // in listIndex order
};

// The plain reading along the walk. Call names are looked up once the whole file is read, as a
// catalogue entry anywhere in the file names a native for every call line.
LineByLine readLineByLine(std::string_view fileBytes, bool defaultEnabledBefore) {
  LineByLine plain;
  plain.defaultEnabled = defaultEnabledBefore;
  std::string_view keyName;
  struct NamedCall {
    std::size_t list;
    std::string_view name;
    std::string_view argumentText;
    std::size_t lineStart;
  };
  std::vector<NamedCall> namedCalls;
  const NativeNameTable noNames;  // parseCallLine then gives the name; it is looked up below
  // The readers are given the text after a byte-order mark, as the loader gives it; the lines'
  // places are offsets in that text.
  const auto text = withoutByteOrderMark(fileBytes);
  walkConfigFile(text, noNames, [&](const WalkedLine& line) {
    if (line.settings.kind == SettingsLineKind::modActivateKey) keyName = line.settings.value;
    if (line.settings.kind == SettingsLineKind::defaultEnabled)
      plain.defaultEnabled = settingIsTrue(line.settings.value);
    if (line.catalogue.kind == CatalogueLineKind::entry) {
      plain.names[line.catalogue.name] = line.catalogue.hash.value;
      auto& declared = plain.signatures[line.catalogue.hash.value];
      declared.params.clear();
      declared.pointees.clear();
      forEachParamDeclaration(line.catalogue.paramText, [&](std::string_view declaration) {
        declared.params.push_back(paramTypeOf(declaration));
        declared.pointees.push_back(pointeeOfDeclaration(declaration));
      });
    }
    if (line.target && line.isCallShaped && line.call.kind != CallLineKind::noParentheses)
      namedCalls.push_back({listIndex(*line.target), line.call.name, line.call.argumentText,
                            static_cast<std::size_t>(line.line.data() - text.data())});
  });
  plain.modActivateKey = keyNameToVirtualKey(keyName);
  for (const auto& call : namedCalls) {
    const auto found = plain.names.find(call.name);
    if (found == plain.names.end()) continue;
    auto& added = plain.lists[call.list].emplace_back();
    added.hash = found->second;
    added.lineStart = call.lineStart;
    forEachArgument(call.argumentText, [&](std::string_view arg) { added.args.emplace_back(arg); });
  }
  return plain;
}

// The list's name is worded only for a problem: forty-one names an input cost more than the runs
// of a file with few calls.
template <class Run>
std::optional<std::string> runAndCheck(ListId id, Run run) {
  sim::clearTrace();
  const auto outcome = run();
  auto problem = TraceWalk(sim::trace()).check(callList(id), outcome);
  if (problem) return listName(id) + ": " + *problem;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> checkLoadIsLineByLine(std::string_view fileBytes,
                                                 bool defaultEnabledBefore) {
  const auto plain = readLineByLine(fileBytes, defaultEnabledBefore);
  if (settings.modActivateKey != plain.modActivateKey)
    return "on/off key " + std::to_string(settings.modActivateKey) + ", line by line " +
           std::to_string(plain.modActivateKey);
  if (settings.defaultEnabled != plain.defaultEnabled)
    return "defaultenabled differs from the line-by-line reading";
  if (names.size() != plain.names.size())
    return "names: " + std::to_string(names.size()) + ", line by line " +
           std::to_string(plain.names.size());
  for (const auto& [name, hash] : plain.names) {
    const auto found = names.find(name);
    if (found == names.end() || found->second != hash)
      return "name " + std::string(name) + " differs from the line-by-line reading";
  }
  if (signatures.size() != plain.signatures.size())
    return "signatures: " + std::to_string(signatures.size()) + ", line by line " +
           std::to_string(plain.signatures.size());
  ParamList kinds;  // one buffer for every signature's kinds
  for (const auto& [hash, declared] : plain.signatures) {
    const auto found = signatures.find(hash);
    if (found != signatures.end()) readParamsOf(found->second, kinds);
    if (found == signatures.end() || kinds.params != declared.params)
      return "the signature of hash " + std::to_string(hash) +
             " differs from the line-by-line reading";
    const auto& pointees = declared.pointees;
    for (std::size_t i = 0; i < pointees.size(); ++i)
      if (pointeeOf(kinds, i) != pointees[i])
        return "what parameter " + std::to_string(i) + " of hash " + std::to_string(hash) +
               " points to differs from the line-by-line reading";
  }
  std::optional<std::string> problem;
  forEachCallList([&](ListId id, const CallList& list) {
    const auto& expected = plain.lists[listIndex(id)];
    if (!problem && list != expected)
      problem = "list " + listTag(id) + " holds " + std::to_string(list.size()) +
                " calls, line by line " + std::to_string(expected.size());
  });
  return problem;
}

void resetPlugin() {
  sim::resetHost();
  resetPluginState();
}

void releasePlugin() {
  resetPlugin();
  releaseCatalogue();
  forEachCallList([](ListId, CallList& list) { CallList().swap(list); });
  releasePreparedLists();
  sim::memoryFiles().clear();
}

std::optional<std::string> checkConfigurationInput(std::string_view fileBytes) {
  if (!host::writeWholeFile(fileName, fileBytes.data(), fileBytes.size()))
    return "cannot write the test file";
  resetPlugin();
  loadConfiguration();
  if (auto problem = checkLoadIsLineByLine(fileBytes, false)) return problem;
  const auto first = snapshot();
  loadConfiguration();
  if (auto problem = compareLoads(first, snapshot())) return problem;
  if (readBytes(fileName) != fileBytes) return "loading changed the file";
  if (auto problem = checkTables()) return problem;

  for (std::size_t index = 0; index < callListCount; ++index) {
    const auto id = listAt(index);
    const auto run = [&] { return index == 0 ? runLoopList() : runOnceList(id.button, id.level); };
    if (auto problem = runAndCheck(id, run)) return problem;
  }
  return std::nullopt;
}

}  // namespace corvantide::fuzz
