#include "platform/sim/sim_host.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "exec/executor.h"
#include "exec/out_arguments.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/catalogue.h"
#include "platform/sim/fiber.h"
#include "platform/sim/host_files.h"
#include "platform/sim/us_layout.h"
#include "runtime/messages.h"

namespace corvantide::sim {

namespace {

struct Host {
  HostControls controls;
  std::vector<HostOp> trace;
  std::uint64_t dropped = 0;  // operations recorded and then dropped from the front of the trace
  HostOp spare;               // recorded into when the trace cannot grow
  bool outOfMemory = false;
  bool outOfMemoryAtStart = false;
  bool scriptWaited = false;  // the script fiber has reached its first wait
  std::uint32_t time = 0;
  std::uint64_t frames = 0;
  NativeHash pendingHash = 0;
  std::size_t pendingStart = 0;  // trace index of the pending nativeInit
  std::vector<std::uint64_t> pendingArgs;
  std::uint64_t resultSlot = 0;
  std::map<std::string, std::uint64_t> writeTimes;  // noteFileWritten: path -> virtual time + 1
};

// The script fiber and what it waits for.
struct Fiber {
  void (*main)() = nullptr;
  fibers::Fiber* context = nullptr;
  bool started = false;
  bool running = false;  // control is on the script fiber
  bool parked = false;   // never resumed again
  std::uint32_t waitStart = 0;
  std::uint32_t waitMs = 0;
};

Fiber*& fiber() {
  static Fiber* current = nullptr;
  return current;
}

Host& state() {
  static Host host;
  return host;
}

ReadOnlyRequest readOnlyRequest;  // not reset: a page once protected stays so

HostOp& record(OpKind kind, std::uint64_t value, std::uint64_t result = 0) {
  auto& host = state();
  HostOp* op = &host.spare;
  try {
    op = &host.trace.emplace_back();
  } catch (const std::bad_alloc&) {
    // The script would take this for its own failure and retry the frame at once, forever;
    // the host stops the script instead (see parkIfOutOfMemory) and the driver reports it.
    noteOutOfMemory();
  }
  op->kind = kind;
  op->value = value;
  op->result = result;
  op->frame = host.frames;
  op->time = host.time;
  op->hasText = false;
  op->text.clear();
  return *op;
}

// Host side: resume the script until it waits again.
void resumeScript(Fiber& f) {
  f.running = true;
  fibers::switchTo(f.context);
  f.running = false;
}

// Script side: hand control back to the host until it resumes us.
void yieldToHost(Fiber& f) { fibers::switchBack(f.context); }

// Script side: after the host ran out of memory, the script is never resumed again.
void parkIfOutOfMemory(Fiber& f) {
  if (!state().outOfMemory) return;
  f.parked = true;
  for (;;) yieldToHost(f);
}

void fiberEntry() {
  auto* f = fiber();
  try {
    f->main();
  } catch (const std::bad_alloc&) {
    // Only the start of a script main function runs outside its own catch-all; on the loader's
    // fiber this would end the game, here it ends the run with a message.
    noteOutOfMemory();
  }
  // A script main function never returns; if one does, it is simply never resumed.
  f->parked = true;
  for (;;) yieldToHost(*f);
}

// The text at a pushed address, read only where the plugin made a text: the copies of the
// prepared lists' text arguments and the subtitles' texts. Whatever the catalogue declares a
// parameter to be, a pushed number is never taken for an address (an "&" cell is recorded apart,
// by its fixed size, in nativeCall).
const char* textMadeByThePlugin(std::uint64_t address) {
  if (const char* copy = textCopyAt(address)) return copy;
  return messageTextAt(address);
}

// Corvantide.log, kept open by the plugin for the lines of faults (openLogForFaults). Plain C
// files: the simulator runs on POSIX and on Windows, and its log path is always ASCII. With the
// files in memory, the name of the table's file instead.
std::FILE* faultLog = nullptr;
std::optional<std::string> memoryFaultLog;

bool memoryFilesOn = false;
MemoryFileTable memoryTable;
// Names served from the table while it is off for every other file.
std::vector<std::string> keptInMemory;

// The table's name for `path`.
std::string_view memoryName(std::string_view path) {
  if (path.starts_with("./") || path.starts_with(".\\")) path.remove_prefix(2);
  return path;
}
// Whether the file at `path` is the table's: every file while the table is on, else only the
// names kept in memory.
bool inMemory(const char* path) {
  if (memoryFilesOn) return true;
  if (keptInMemory.empty()) return false;
  const auto name = memoryName(path);
  return std::find(keptInMemory.begin(), keptInMemory.end(), name) != keptInMemory.end();
}
MemoryFile* memoryFile(const char* path) {
  const auto found = memoryTable.find(memoryName(path));
  return found == memoryTable.end() ? nullptr : &found->second;
}

std::uint64_t answer(NativeHash hash, const std::vector<std::uint64_t>& args) {
  auto& c = state().controls;
  switch (hash) {
    case playerId.hash: return c.player;
    case playerPedId.hash: return c.ped;
    case getVehiclePedIsIn.hash:
      return (!args.empty() && static_cast<std::uint32_t>(args[0]) == c.ped) ? c.vehicle : 0;
    case isControlPressed.hash: {
      if (args.size() < 2) return 0;
      if (const auto given = c.padAnswers.find(static_cast<std::int32_t>(args[1]));
          given != c.padAnswers.end())
        return given->second;
      const auto found = c.padPressed.find(static_cast<std::int32_t>(args[1]));
      return found != c.padPressed.end() && found->second ? 1 : 0;
    }
    default: return 0;
  }
}

}  // namespace

std::optional<host::NativeFault> modelledFault(std::uint64_t hash,
                                               const std::vector<std::uint64_t>& slots) {
  // The plugin's own natives get what they take, whatever a catalogue line says of them.
  const auto signature = signatures.find(hash);
  if (signature == signatures.end() || !fixedNativeName(hash).empty()) return std::nullopt;
  const auto params = paramsOf(signature->second);
  for (std::size_t k = 0; k < slots.size() && k < params.params.size(); ++k) {
    const auto pointee = pointeeOf(params, k);
    if (pointee == Pointee::none || params.params[k] == ParamType::CHAR) continue;
    if (outCellRoomAt(slots[k]) > 0 || textMadeByThePlugin(slots[k]) != nullptr) continue;
    return host::NativeFault{
        host::FaultKind::accessViolation,
        pointee == Pointee::text ? host::FaultAccess::read : host::FaultAccess::write, slots[k]};
  }
  return std::nullopt;
}

void resetHost() {
  unregisterScript();
  host::closeLogForFaults();
  // The trace's storage is kept: a driver that resets the host for each of thousands of runs (the
  // fuzzers) would otherwise grow it again, step by step, every run.
  auto trace = std::move(state().trace);
  trace.clear();
  state() = Host{};
  state().trace = std::move(trace);
}
HostControls& controls() { return state().controls; }
const std::vector<HostOp>& trace() { return state().trace; }
void clearTrace() {
  state().dropped += state().trace.size();
  state().trace.clear();
}
void dropTrace(std::size_t count) {
  auto& trace = state().trace;
  count = std::min(count, trace.size());
  trace.erase(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(count));
  state().dropped += count;
}
std::uint64_t recordedCount() { return state().dropped + state().trace.size(); }
bool outOfMemory() { return state().outOfMemory; }
bool outOfMemoryAtStart() { return state().outOfMemoryAtStart; }
void noteOutOfMemory() {
  auto& host = state();
  if (host.outOfMemory) return;
  host.outOfMemory = true;
  const auto* f = fiber();
  host.outOfMemoryAtStart = f != nullptr && f->running && !host.scriptWaited;
}
void noteFileWritten(const std::string& path) {
  auto& host = state();
  // Plus one, so a write noted at time 0 still differs from no write at all.
  host.writeTimes[path] = host.time + std::uint64_t{1};
}
void useMemoryFiles(bool on) {
  host::closeLogForFaults();
  memoryFilesOn = on;
  memoryTable.clear();
  keptInMemory.clear();
}
void keepInMemory(std::string_view name) { keptInMemory.emplace_back(memoryName(name)); }
const MemoryFile* findMemoryFile(std::string_view path) {
  const auto found = memoryTable.find(memoryName(path));
  return found == memoryTable.end() ? nullptr : &found->second;
}
bool usingMemoryFiles() { return memoryFilesOn; }
MemoryFileTable& memoryFiles() { return memoryTable; }
ReadOnlyRequest lastReadOnlyRequest() { return readOnlyRequest; }
std::uint32_t now() { return state().time; }
void setTime(std::uint32_t ms) { state().time = ms; }
void advanceTime(std::uint32_t ms) { state().time += ms; }
std::uint64_t frameCount() { return state().frames; }
void registerScript(void (*main)()) {
  unregisterScript();
  auto f = std::make_unique<Fiber>();
  f->main = main;
  f->context = fibers::create(&fiberEntry);
  fiber() = f.release();
}

void stepFrame() {
  auto& host = state();
  ++host.frames;
  host.time += host.controls.frameMs;
  auto* f = fiber();
  if (f == nullptr) return;
  if (!f->started) {
    f->started = true;
    resumeScript(*f);
    return;
  }
  const bool due = f->waitMs == 0 || host.time - f->waitStart >= f->waitMs;
  if (due && !f->parked) resumeScript(*f);
}

void runFor(std::uint32_t ms) {
  // Counted in 64 bits: a 32-bit difference of tick counts wraps before it reaches 2^32 - 1.
  for (std::uint64_t elapsed = 0; elapsed < ms; elapsed += state().controls.frameMs) stepFrame();
}

void unregisterScript() {
  // Never resumed again; the abandoned stack holds no objects that own memory across a wait.
  if (fiber() != nullptr) fibers::destroy(fiber()->context);
  delete fiber();
  fiber() = nullptr;
}

bool scriptRegistered() { return fiber() != nullptr; }

}  // namespace corvantide::sim

namespace corvantide::host {

using sim::OpKind;

void scriptWait(std::uint32_t ms) {
  sim::record(OpKind::scriptWait, ms);
  auto* f = sim::fiber();
  if (f != nullptr && f->running) {
    sim::state().scriptWaited = true;
    sim::parkIfOutOfMemory(*f);
    f->waitStart = sim::state().time;
    f->waitMs = ms;
    sim::yieldToHost(*f);
    return;
  }
  // No fiber: the caller is a test driving the plugin directly; time passes all the same.
  auto& host = sim::state();
  if (ms == 0) ++host.frames;
  host.time += ms;
}

void nativeInit(std::uint64_t hash) {
  auto& host = sim::state();
  host.pendingHash = hash;
  host.pendingArgs.clear();
  host.pendingStart = host.trace.size();
  sim::record(OpKind::nativeInit, hash);
}

void nativePush64(std::uint64_t value) {
  auto& host = sim::state();
  auto& op = sim::record(OpKind::nativePush64, value);
  if (const char* text = sim::textMadeByThePlugin(value)) {
    op.hasText = true;
    op.text = text;
  }
  host.pendingArgs.push_back(value);
}

std::uint64_t* nativeCall() {
  auto& host = sim::state();
  // Only addresses of the plugin's cells are read: a number a player wrote is not looked at.
  for (auto i = host.pendingStart; i < host.trace.size(); ++i) {
    auto& op = host.trace[i];
    if (op.kind != OpKind::nativePush64) continue;
    if (const auto* cell = outCellAt(op.value))
      op.cell.assign(reinterpret_cast<const char*>(cell->bytes), sizeof cell->bytes);
  }
  std::optional<NativeFault> fault;
  if (const auto& faults = host.controls.nativeFault)
    fault = faults(host.pendingHash, host.pendingArgs);
  if (!fault) fault = sim::modelledFault(host.pendingHash, host.pendingArgs);
  if (fault) {
    // As the Windows binding does: the plugin is told while the native is still running, then
    // the call is left with no result.
    nativeFaulted(*fault);
    auto& op = sim::record(OpKind::nativeCall, host.pendingHash, 0);
    op.faulted = true;
    op.fault = *fault;
    return nullptr;
  }
  if (const auto& work = host.controls.nativeWork) work(host.pendingHash, host.pendingArgs);
  const auto result = sim::answer(host.pendingHash, host.pendingArgs);
  sim::record(OpKind::nativeCall, host.pendingHash, result);
  host.resultSlot = result;
  return &host.resultSlot;
}

std::int16_t asyncKeyState(std::uint32_t virtualKey) {
  if (const auto& hook = sim::state().controls.beforeKeyQuery) hook(virtualKey);
  const auto& keys = sim::state().controls.keysDown;
  const auto found = keys.find(virtualKey);
  const bool down = found != keys.end() && found->second;
  if (sim::state().controls.recordQueries) sim::record(OpKind::keyState, virtualKey, down ? 1 : 0);
  return down ? static_cast<std::int16_t>(-32768) : 0;
}

std::int16_t keyScan(char c) {
  const std::int16_t result = sim::state().controls.usLayout ? sim::usLayoutKeyScan(c) : -1;
  sim::record(OpKind::keyScan, static_cast<unsigned char>(c), static_cast<std::uint16_t>(result));
  return result;
}

std::uint32_t tickCount() {
  const auto time = sim::state().time;
  if (sim::state().controls.recordQueries) sim::record(OpKind::tickCount, 0, time);
  return time;
}

bool makeReadOnly(void* start, std::size_t bytes) {
  sim::readOnlyRequest = {start, bytes};
  return false;
}

// The simulator plays in its scratch folder with the plugin's file name, on every platform.
const std::string configPath = "./Corvantide.ini";

FileState fileState(const char* path) {
  const auto result = !sim::inMemory(path)               ? hostfiles::fileState(path)
                      : sim::memoryFile(path) != nullptr ? FileState::present
                                                         : FileState::absent;
  if (sim::state().controls.recordQueries)
    sim::record(OpKind::fileState, 0, static_cast<std::uint64_t>(result));
  return result;
}

namespace {

bool renameInMemory(const char* from, const char* to) {
  auto& table = sim::memoryTable;
  if (sim::memoryFile(to) != nullptr) return false;
  if (auto* file = sim::memoryFile(from)) {
    table.emplace(sim::memoryName(to), std::move(*file));
    table.erase(table.find(sim::memoryName(from)));
    return true;
  }
  // A real file the plugin wrote around the seam: it comes into the table and leaves the folder.
  sim::MemoryFile file;
  struct Into final : ReadStorage {
    std::string& bytes;
    explicit Into(std::string& b) : bytes(b) {}
    char* resize(std::size_t size) override {
      bytes.resize(size);
      return bytes.data();
    }
  } into(file.bytes);
  if (!hostfiles::readWholeFile(from, into)) return false;
  table.emplace(sim::memoryName(to), std::move(file));
  std::remove(from);
  return true;
}

}  // namespace

bool readWholeFile(const char* path, ReadStorage& into) {
  if (!sim::inMemory(path)) return hostfiles::readWholeFile(path, into);
  const auto* file = sim::memoryFile(path);
  if (file == nullptr || file->folder) return false;
  char* data = into.resize(file->bytes.size());
  if (!file->bytes.empty()) std::memcpy(data, file->bytes.data(), file->bytes.size());
  return true;
}

bool renameNoReplace(const char* from, const char* to) {
  const bool renamed =
      sim::inMemory(to) ? renameInMemory(from, to) : hostfiles::renameNoReplace(from, to);
  sim::record(OpKind::renameNoReplace, 0, renamed ? 1 : 0);
  return renamed;
}

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  bool written = false;
  if (!sim::inMemory(path)) {
    written = hostfiles::writeWholeFile(path, data, size);
  } else if (auto* file = sim::memoryFile(path)) {
    written = !file->folder;
    if (written) file->bytes.assign(data, size);
  } else {
    sim::memoryTable.emplace(sim::memoryName(path),
                             sim::MemoryFile{false, std::string(data, size)});
    written = true;
  }
  auto& op = sim::record(OpKind::writeFile, size, written ? 1 : 0);
  op.hasText = true;
  op.text = path;
  return written;
}

bool openLogForFaults(const char* path) {
  closeLogForFaults();
  if (sim::inMemory(path)) {
    const auto* file = sim::memoryFile(path);
    if (file == nullptr || file->folder) return false;
    sim::memoryFaultLog.emplace(sim::memoryName(path));
    return true;
  }
  sim::faultLog = std::fopen(path, "r+b");
  return sim::faultLog != nullptr;
}

bool writeLogAt(std::uint64_t offset, const char* data, std::size_t size) noexcept {
  if (sim::memoryFaultLog) {
    // As a positioned write into a file: past its end, the gap reads as zeros.
    const auto found = sim::memoryTable.find(*sim::memoryFaultLog);
    if (found == sim::memoryTable.end() || found->second.folder || offset > SIZE_MAX - size)
      return false;
    auto& bytes = found->second.bytes;
    const auto at = static_cast<std::size_t>(offset);
    try {
      if (bytes.size() < at + size) bytes.resize(at + size, '\0');
    } catch (...) {
      return false;
    }
    std::memcpy(bytes.data() + at, data, size);
    return true;
  }
  auto* file = sim::faultLog;
  if (file == nullptr || offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  // Flushed at once: the line is in the file before the call returns, as the game's would be.
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
}

void closeLogForFaults() noexcept {
  if (sim::faultLog != nullptr) std::fclose(sim::faultLog);
  sim::faultLog = nullptr;
  sim::memoryFaultLog.reset();
}

std::optional<FileStamp> fileStamp(const char* path) {
  if (const auto& before = sim::state().controls.beforeFileStamp) before(path);
  std::optional<FileStamp> stamp;
  if (!sim::inMemory(path)) {
    stamp = hostfiles::fileStamp(path);
  } else if (const auto* file = sim::memoryFile(path)) {
    stamp = FileStamp{file->bytes.size(), 0};
  }
  if (stamp) {
    const auto& times = sim::state().writeTimes;
    const auto found = times.find(path);
    stamp->time = found == times.end() ? 0 : found->second;
  }
  if (sim::state().controls.recordQueries)
    sim::record(OpKind::fileStamp, stamp ? stamp->size : 0, stamp ? stamp->time : ~0ULL);
  return stamp;
}

}  // namespace corvantide::host
