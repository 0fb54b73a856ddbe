// Frame: what the frame loop does for the lists each frame (run the prepared loop list and keep
// its outcome) over the default loop list and over a twelve-call list with every argument kind
// (two of them text), against a host whose operations do nothing, compared with the floor of
// making the same host operations with every slot prepared beforehand and read from a flat
// array. Heap allocations are counted with a replaced global operator new and reported per frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "bench/loop_floor.h"
#include "config/default_file.h"
#include "exec/conversion.h"
#include "exec/executor.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/loader.h"
#include "runtime/plugin_state.h"
#include "tests/support/heap_counter.h"

namespace corvantide::bench {
namespace {

// Twelve calls from the default catalogue with arguments of every kind: INT, FLOAT, BOOL, HASH
// (names and literals), ENTITY (keywords and numbers), two CHAR texts, and PED, PLAYER and
// VEHICLE parameters.
constexpr const char* mixedListText =
    "[HASH_LOOP]\n"
    "SET_ENTITY_HEALTH(ped, 200, 0, WEAPON_PISTOL)\n"
    "SET_ENTITY_COORDS_NO_OFFSET(ped, -1034.6, -2733.6, 13.8, false, false, true)\n"
    "SET_ENTITY_INVINCIBLE(ped, true, false)\n"
    "SET_TIME_SCALE(0.5)\n"
    "SET_ENTITY_ALPHA(vehicle, 255, 0)\n"
    "SET_RADIO_TO_STATION_NAME(RADIO_01_CLASS_ROCK)\n"
    "GIVE_WEAPON_TO_PED(ped, 0x1B06D571, 250, false, true)\n"
    "SET_PLAYER_WANTED_LEVEL(player, 0, false)\n"
    "TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100, 524800)\n"
    "ADD_ENTITY_TO_AUDIO_MIX_GROUP(vehicle, a mix group named at length, 0.5)\n"
    "SET_ENTITY_MAX_SPEED(12345, 80.0)\n"
    "SET_CURRENT_PED_WEAPON(ped, WEAPON_UNARMED, 1)\n";

CallList defaultLoop;
CallList mixedLoop;

// The frame loop's part for the lists: run the prepared loop list, keep its outcome.
void frameOver(benchmark::State& state, const CallList& list) {
  loopList = list;
  prepareCallLists();                                                            // as the load does
  if (runLoopList().failure) state.SkipWithError("the list failed to convert");  // also warms up
  const auto before = test::allocationCount();
  for (auto _ : state) {
    recordOutcome(loopListId, runLoopList());
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(test::allocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

void floorOver(benchmark::State& state, const CallList& list) {
  const auto floor = floorOf(list);
  runFloor(floor);
  for (auto _ : state) {
    runFloor(floor);
    benchmark::ClobberMemory();
  }
}

void defaultFrame(benchmark::State& state) { frameOver(state, defaultLoop); }
void defaultFloor(benchmark::State& state) { floorOver(state, defaultLoop); }
void mixedFrame(benchmark::State& state) { frameOver(state, mixedLoop); }
void mixedFloor(benchmark::State& state) { floorOver(state, mixedLoop); }
BENCHMARK(defaultFrame)->Name("frame/default/frame");
BENCHMARK(defaultFloor)->Name("frame/default/floor");
BENCHMARK(mixedFrame)->Name("frame/mixed12/frame");
BENCHMARK(mixedFloor)->Name("frame/mixed12/floor");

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
  if (bench::defaultLoop.size() != 3 || bench::mixedLoop.size() != 12) {
    std::fprintf(stderr, "frame bench: the lists did not load (%zu, %zu calls)\n",
                 bench::defaultLoop.size(), bench::mixedLoop.size());
    return 1;
  }
  return bench::runAndReport(
      argc, argv,
      {
          {"frame / floor, default loop list (3 calls)", "frame/default/frame",
           "frame/default/floor", 1.1},
          {"frame / floor, mixed list (12 calls, 39 args, 2 texts)", "frame/mixed12/frame",
           "frame/mixed12/floor", 1.1},
      },
      {
          {"heap allocations per frame, default loop list", "frame/default/frame",
           "allocs_per_frame", 0},
          {"heap allocations per frame, mixed list", "frame/mixed12/frame", "allocs_per_frame", 0},
      });
}
