// Frame: runLoopList over the default loop list and over a ten-call list of mixed INT, FLOAT,
// BOOL, HASH and ENTITY arguments, against a host whose operations do nothing, compared with the
// floor of making the same host operations directly with values converted beforehand. Heap
// allocations are counted with a replaced global operator new and reported per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "config/default_file.h"
#include "config/loader.h"
#include "exec/conversion.h"
#include "exec/executor.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/host.h"
#include "tests/support/heap_counter.h"

namespace corvantide::bench {
namespace {

// Ten calls from the default catalogue, 35 arguments of the kinds INT, FLOAT, BOOL, HASH (names
// and literals) and ENTITY (keywords and numbers), besides PED parameters.
constexpr const char* mixedListText =
    "[HASH_LOOP]\n"
    "SET_ENTITY_HEALTH(ped, 200, 0, WEAPON_PISTOL)\n"
    "SET_ENTITY_COORDS_NO_OFFSET(ped, -1034.6, -2733.6, 13.8, false, false, true)\n"
    "SET_ENTITY_INVINCIBLE(ped, true, false)\n"
    "SET_TIME_SCALE(0.5)\n"
    "SET_ENTITY_ALPHA(vehicle, 255, 0)\n"
    "SET_ENTITY_VELOCITY(vehicle, 0.0, 0.0, 10.5)\n"
    "GIVE_WEAPON_TO_PED(ped, 0x1B06D571, 250, false, true)\n"
    "SET_CLOCK_TIME(12, 30, 0)\n"
    "SET_ENTITY_MAX_SPEED(12345, 80.0)\n"
    "SET_CURRENT_PED_WEAPON(ped, WEAPON_UNARMED, 1)\n";

CallList defaultLoop;
CallList mixedLoop;

// The floor: the same host operations, with every argument slot known beforehand. Only the
// player-context values are read from the host's answers, as any caller must.
struct FloorSlot {
  enum Source : std::uint8_t { constant, ped, player, vehicle } source = constant;
  std::uint64_t value = 0;
};
struct FloorCall {
  NativeHash hash = 0;
  std::vector<FloorSlot> slots;
};

std::vector<FloorCall> floorOf(const CallList& list) {
  std::vector<FloorCall> calls;
  for (const auto& call : list) {
    const auto& params = signatures.find(call.hash)->second.params;
    if (params.size() != call.args.size()) continue;
    auto& floorCall = calls.emplace_back();
    floorCall.hash = call.hash;
    for (std::size_t i = 0; i < params.size(); ++i) {
      FloorSlot slot;
      const auto& text = call.args[i];
      if (params[i] == ParamType::PED || (params[i] == ParamType::ENTITY && text == "ped"))
        slot.source = FloorSlot::ped;
      else if (params[i] == ParamType::PLAYER ||
               (params[i] == ParamType::ENTITY && text == "player"))
        slot.source = FloorSlot::player;
      else if (params[i] == ParamType::VEHICLE ||
               (params[i] == ParamType::ENTITY && text == "vehicle"))
        slot.source = FloorSlot::vehicle;
      else
        slot.value = convertArgument(text, params[i], {}).slot;
      floorCall.slots.push_back(slot);
    }
  }
  return calls;
}

std::uint32_t low32(const std::uint64_t* slot) {
  std::uint32_t value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}

void runFloor(const std::vector<FloorCall>& calls) {
  for (const auto& call : calls) {
    host::nativeInit(playerId.hash);
    const auto player = low32(host::nativeCall());
    host::nativeInit(playerPedId.hash);
    const auto ped = low32(host::nativeCall());
    host::nativeInit(getVehiclePedIsIn.hash);
    host::nativePush64(ped);
    host::nativePush64(0);
    const auto vehicle = low32(host::nativeCall());
    host::nativeInit(call.hash);
    for (const auto& slot : call.slots) {
      switch (slot.source) {
        case FloorSlot::ped: host::nativePush64(ped); break;
        case FloorSlot::player: host::nativePush64(player); break;
        case FloorSlot::vehicle: host::nativePush64(vehicle); break;
        default: host::nativePush64(slot.value); break;
      }
    }
    host::nativeCall();
  }
}

void runLoopListOver(benchmark::State& state, const CallList& list) {
  loopList = list;
  if (runLoopList()) state.SkipWithError("the list failed to convert");  // also warms up
  const auto before = test::allocationCount();
  for (auto _ : state) {
    auto result = runLoopList();
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(test::allocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

void floorOver(benchmark::State& state, const CallList& list) {
  const auto calls = floorOf(list);
  runFloor(calls);
  for (auto _ : state) {
    runFloor(calls);
    benchmark::ClobberMemory();
  }
}

void defaultRunLoopList(benchmark::State& state) { runLoopListOver(state, defaultLoop); }
void defaultFloor(benchmark::State& state) { floorOver(state, defaultLoop); }
void mixedRunLoopList(benchmark::State& state) { runLoopListOver(state, mixedLoop); }
void mixedFloor(benchmark::State& state) { floorOver(state, mixedLoop); }
BENCHMARK(defaultRunLoopList)->Name("frame/default/runLoopList");
BENCHMARK(defaultFloor)->Name("frame/default/floor");
BENCHMARK(mixedRunLoopList)->Name("frame/mixed10/runLoopList");
BENCHMARK(mixedFloor)->Name("frame/mixed10/floor");

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  bench::ScratchFolder folder("frame");
  loadConfiguration();  // writes the default file first
  bench::defaultLoop = loopList;
  loopList.clear();
  readCallSections(bench::mixedListText);
  bench::mixedLoop = loopList;
  if (bench::defaultLoop.size() != 3 || bench::mixedLoop.size() != 10) {
    std::fprintf(stderr, "frame bench: the lists did not load (%zu, %zu calls)\n",
                 bench::defaultLoop.size(), bench::mixedLoop.size());
    return 1;
  }
  return bench::runAndReport(argc, argv,
                             {
                                 {"runLoopList / floor, default loop list (3 calls)",
                                  "frame/default/runLoopList", "frame/default/floor", 1.5},
                                 {"runLoopList / floor, mixed list (10 calls, 35 args)",
                                  "frame/mixed10/runLoopList", "frame/mixed10/floor", 1.5},
                             },
                             {
                                 {"heap allocations per frame, default loop list",
                                  "frame/default/runLoopList", "allocs_per_frame", 0},
                                 {"heap allocations per frame, mixed list",
                                  "frame/mixed10/runLoopList", "allocs_per_frame", 0},
                             });
}
