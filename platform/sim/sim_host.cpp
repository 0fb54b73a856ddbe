#include "platform/sim/sim_host.h"

#include <ucontext.h>

#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANTIDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANTIDE_ASAN 1
#endif
#endif
#ifdef CORVANTIDE_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include "exec/executor.h"
#include "natives/catalogue.h"
#include "platform/sim/posix_files.h"
#include "runtime/host.h"

namespace corvantide::sim {

namespace {

// Natives whose parameters the host knows to be text even when no catalogue is loaded.
constexpr NativeHash hashBeginTextCommandPrint = 0xB87A37EEB7FAA67D;
constexpr NativeHash hashAddTextComponentPlayerName = 0x6C188BE134E074AA;
constexpr NativeHash hashIsControlPressed = 0xF3A21BCD95725A4A;

struct Host {
  HostControls controls;
  std::vector<HostOp> trace;
  std::uint32_t time = 0;
  std::uint64_t frames = 0;
  NativeHash pendingHash = 0;
  std::size_t pendingStart = 0;  // trace index of the pending nativeInit
  std::vector<std::uint64_t> pendingArgs;
  std::uint64_t resultSlot = 0;
};

// The script fiber and what it waits for.
struct Fiber {
  void (*main)() = nullptr;
  ucontext_t hostContext{};
  ucontext_t scriptContext{};
  std::unique_ptr<char[]> stack;
  bool started = false;
  bool running = false;  // control is on the script fiber
  std::uint32_t waitStart = 0;
  std::uint32_t waitMs = 0;
  void* fakeStack = nullptr;  // sanitizer bookkeeping of the switched-from stack
};
constexpr std::size_t fiberStackSize = 1 << 20;

Fiber*& fiber() {
  static Fiber* current = nullptr;
  return current;
}

Host& state() {
  static Host host;
  return host;
}

HostOp& record(OpKind kind, std::uint64_t value, std::uint64_t result = 0) {
  auto& host = state();
  auto& op = host.trace.emplace_back();
  op.kind = kind;
  op.value = value;
  op.result = result;
  op.frame = host.frames;
  op.time = host.time;
  return op;
}

#ifdef CORVANTIDE_ASAN
// AddressSanitizer must be told about stack switches, or it misreads the fiber's frames.
void beginSwitch(void** fakeStack, const void* bottom, std::size_t size) {
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
}
void endSwitch(void* fakeStack) { __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr); }
#else
void beginSwitch(void**, const void*, std::size_t) {}
void endSwitch(void*) {}
#endif

// Host side: resume the script until it waits again.
void resumeScript(Fiber& f) {
  f.running = true;
  beginSwitch(&f.fakeStack, f.stack.get(), fiberStackSize);
  swapcontext(&f.hostContext, &f.scriptContext);
  endSwitch(f.fakeStack);
  f.running = false;
}

// Script side: hand control back to the host until it resumes us.
void yieldToHost(Fiber& f) {
  void* fake = nullptr;
  beginSwitch(&fake, nullptr, 0);  // the host's stack bounds are known to the sanitizer already
  swapcontext(&f.scriptContext, &f.hostContext);
  endSwitch(fake);
}

void fiberEntry() {
  endSwitch(nullptr);
  auto* f = fiber();
  f->main();
  // A script main function never returns; if one does, it is simply never resumed.
  f->waitMs = 0xFFFFFFFF;
  f->waitStart = state().time;
  yieldToHost(*f);
}

bool isTextParam(NativeHash hash, std::size_t index) {
  if (hash == hashBeginTextCommandPrint || hash == hashAddTextComponentPlayerName)
    return index == 0;
  const auto found = signatures.find(hash);
  return found != signatures.end() && index < found->second.params.size() &&
         found->second.params[index] == ParamType::CHAR;
}

std::uint32_t answer(NativeHash hash, const std::vector<std::uint64_t>& args) {
  auto& c = state().controls;
  switch (hash) {
    case hashPlayerId: return c.player;
    case hashPlayerPedId: return c.ped;
    case hashGetVehiclePedIsIn:
      return (!args.empty() && static_cast<std::uint32_t>(args[0]) == c.ped) ? c.vehicle : 0;
    case hashIsControlPressed: {
      if (args.size() < 2) return 0;
      const auto found = c.padPressed.find(static_cast<std::int32_t>(args[1]));
      return found != c.padPressed.end() && found->second ? 1 : 0;
    }
    default: return 0;
  }
}

}  // namespace

void resetHost() {
  unregisterScript();
  state() = Host{};
}
HostControls& controls() { return state().controls; }
const std::vector<HostOp>& trace() { return state().trace; }
void clearTrace() { state().trace.clear(); }
std::uint32_t now() { return state().time; }
void setTime(std::uint32_t ms) { state().time = ms; }
void advanceTime(std::uint32_t ms) { state().time += ms; }
std::uint64_t frameCount() { return state().frames; }
void registerScript(void (*main)()) {
  unregisterScript();
  auto* f = new Fiber;
  f->main = main;
  f->stack = std::make_unique<char[]>(fiberStackSize);
  getcontext(&f->scriptContext);
  f->scriptContext.uc_stack.ss_sp = f->stack.get();
  f->scriptContext.uc_stack.ss_size = fiberStackSize;
  f->scriptContext.uc_link = nullptr;
  makecontext(&f->scriptContext, &fiberEntry, 0);
  fiber() = f;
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
  if (due && f->waitMs != 0xFFFFFFFF) resumeScript(*f);
}

void runFor(std::uint32_t ms) {
  const auto start = state().time;
  while (state().time - start < ms) stepFrame();
}

void unregisterScript() {
  // Never resumed again; the abandoned stack holds no objects that own memory across a wait.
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
  if (sim::isTextParam(host.pendingHash, host.pendingArgs.size()) && value != 0) {
    op.hasText = true;
    op.text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value));
  }
  host.pendingArgs.push_back(value);
}

std::uint64_t* nativeCall() {
  auto& host = sim::state();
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
  std::int16_t result = -1;
  if (sim::state().controls.usLayout) {
    if (c >= 'a' && c <= 'z') result = static_cast<std::int16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') result = static_cast<std::int16_t>(0x100 | c);  // with shift
    if (c >= '0' && c <= '9') result = static_cast<std::int16_t>(c);
  }
  sim::record(OpKind::keyScan, static_cast<unsigned char>(c), static_cast<std::uint16_t>(result));
  return result;
}

std::uint32_t tickCount() {
  const auto time = sim::state().time;
  if (sim::state().controls.recordQueries) sim::record(OpKind::tickCount, 0, time);
  return time;
}

FileState fileState(const char* path) {
  const auto result = posix::fileState(path);
  if (sim::state().controls.recordQueries)
    sim::record(OpKind::fileState, 0, static_cast<std::uint64_t>(result));
  return result;
}

bool renameNoReplace(const char* from, const char* to) {
  const bool renamed = posix::renameNoReplace(from, to);
  sim::record(OpKind::renameNoReplace, 0, renamed ? 1 : 0);
  return renamed;
}

}  // namespace corvantide::host
