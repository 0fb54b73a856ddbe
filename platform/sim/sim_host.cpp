#include "platform/sim/sim_host.h"

#include <cstring>

#include "exec/executor.h"
#include "natives/catalogue.h"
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
  WaitHandler waitHandler = nullptr;
};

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

void defaultWait(std::uint32_t ms) {
  auto& host = state();
  if (ms == 0) ++host.frames;
  host.time += ms;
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
  auto handler = state().waitHandler;
  state() = Host{};
  state().waitHandler = handler;
}
HostControls& controls() { return state().controls; }
const std::vector<HostOp>& trace() { return state().trace; }
void clearTrace() { state().trace.clear(); }
std::uint32_t now() { return state().time; }
void setTime(std::uint32_t ms) { state().time = ms; }
void advanceTime(std::uint32_t ms) { state().time += ms; }
std::uint64_t frameCount() { return state().frames; }
void setWaitHandler(WaitHandler handler) { state().waitHandler = handler; }

}  // namespace corvantide::sim

namespace corvantide::host {

using sim::OpKind;

void scriptWait(std::uint32_t ms) {
  sim::record(OpKind::scriptWait, ms);
  if (auto handler = sim::state().waitHandler)
    handler(ms);
  else
    sim::defaultWait(ms);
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

}  // namespace corvantide::host
