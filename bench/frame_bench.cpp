// Frame: what the frame loop does for the lists each frame (run the prepared loop list and keep
// its outcome) over the default loop list, over a twelve-call list with every argument kind
// (two of them text) and over five calls with "&" out-arguments, against a host whose operations do
// nothing, compared with the floor of making the same host operations with every slot prepared
// beforehand and read from a flat array. Heap allocations are counted with a replaced global
// operator new and reported per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/loop_floor.h"
#include "bench/null_host.h"
#include "config/default_file.h"
#include "config/settings.h"
#include "exec/conversion.h"
#include "exec/executor.h"
#include "exec/out_arguments.h"
#include "exec/prepared.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "runtime/loader.h"
#include "runtime/plugin_state.h"
#include "runtime/script.h"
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

// Five calls with "&" out-arguments (a handle from the context, a float, a hash, a record of 312
// bytes and a count of 100 places), each given a cell filled afresh before the call.
constexpr const char* cellsListText =
    "[HASH_LOOP]\n"
    "DELETE_VEHICLE(&vehicle)\n"
    "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\n"
    "GET_CURRENT_PED_WEAPON(ped, &WEAPON_PISTOL, true)\n"
    "GET_DLC_WEAPON_DATA(0, &)\n"
    "GET_PED_NEARBY_VEHICLES(ped, &100)\n";

CallList defaultLoop;
CallList mixedLoop;
CallList cellsLoop;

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
void cellsFrame(benchmark::State& state) { frameOver(state, cellsLoop); }
void cellsFloor(benchmark::State& state) {
  const auto floor = floorOf(cellsLoop);
  runCellFloor(floor);
  for (auto _ : state) {
    runCellFloor(floor);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(defaultFrame)->Name("frame/default/frame");
BENCHMARK(defaultFloor)->Name("frame/default/floor");
BENCHMARK(mixedFrame)->Name("frame/mixed12/frame");
BENCHMARK(mixedFloor)->Name("frame/mixed12/floor");
BENCHMARK(cellsFrame)->Name("frame/cells5/frame");
BENCHMARK(cellsFloor)->Name("frame/cells5/floor");

// The whole frame the host calls (runFrame: the yield, the pad polls, the key reads, the buttons
// and the default loop list), switched on, with the clock moving 16 ms a frame (60 frames a
// second), with reloadonsave off and on. On, every 60th frame asks for the file's stamp (a real
// stat of Corvantide.ini, unchanged, so nothing reloads); each figure is a mean over all the
// frames run, seconds of them.
void runFrameWith(benchmark::State& state, bool reloadOnSave) {
  loopList = defaultLoop;
  prepareCallLists();
  settings.reloadOnSave = reloadOnSave;
  loadedStamp = host::fileStamp(host::configPath.c_str());
  ScriptState script;
  script.enabled = true;
  const auto loads = loadRecord.number;
  runFrame(script);  // warms up
  const auto before = test::allocationCount();
  for (auto _ : state) {
    bench::nullHostClock += 16;
    runFrame(script);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(test::allocationCount() - before) /
                         static_cast<double>(state.iterations()));
  if (!script.enabled || loadRecord.number != loads) state.SkipWithError("the frame reloaded");
  settings.reloadOnSave = false;
}
// The floor of that frame: the host operations runFrame makes, made directly (the yield, the
// four pad polls, two reads of the on/off key, the default loop list's floor above) and, with
// reloadonsave, the clock read each frame and the file's stamp asked for every 60th, which any
// frame loop that reloads on save must ask the host for.
void runFrameFloorWith(benchmark::State& state, bool reloadOnSave) {
  const auto floor = floorOf(defaultLoop);
  const auto key = settings.modActivateKey;
  std::uint32_t askedAt = bench::nullHostClock;
  bool asked = false;
  for (auto _ : state) {
    bench::nullHostClock += 16;
    host::scriptWait(0);
    for (const auto control : padControlIds) {
      host::nativeInit(isControlPressed.hash);
      host::nativePush64(0);
      host::nativePush64(static_cast<std::uint32_t>(control));
      benchmark::DoNotOptimize(*host::nativeCall());
    }
    benchmark::DoNotOptimize(host::asyncKeyState(key));
    if (reloadOnSave) {
      const auto now = host::tickCount();
      if (!asked || now - askedAt >= stampCheckMs) {
        asked = true;
        askedAt = now;
        benchmark::DoNotOptimize(host::fileStamp(host::configPath.c_str()));
      }
    }
    benchmark::DoNotOptimize(host::asyncKeyState(key));
    runFloor(floor);
    benchmark::ClobberMemory();
  }
}
void runFrameFloorPlain(benchmark::State& state) { runFrameFloorWith(state, false); }
void runFrameFloorReloadOnSave(benchmark::State& state) { runFrameFloorWith(state, true); }
BENCHMARK(runFrameFloorPlain)->Name("frame/runFrame/floor");
BENCHMARK(runFrameFloorReloadOnSave)->Name("frame/runFrame/floorReloadOnSave");

void runFramePlain(benchmark::State& state) { runFrameWith(state, false); }
void runFrameReloadOnSave(benchmark::State& state) { runFrameWith(state, true); }
BENCHMARK(runFramePlain)->Name("frame/runFrame/plain");
BENCHMARK(runFrameReloadOnSave)->Name("frame/runFrame/reloadOnSave");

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
  loopList.clear();
  readCallSections(bench::cellsListText);
  bench::cellsLoop = loopList;
  if (bench::defaultLoop.size() != 3 || bench::mixedLoop.size() != 12 ||
      bench::cellsLoop.size() != 5) {
    std::fprintf(stderr, "frame bench: the lists did not load (%zu, %zu, %zu calls)\n",
                 bench::defaultLoop.size(), bench::mixedLoop.size(), bench::cellsLoop.size());
    return 1;
  }
  return bench::runAndReport(
      argc, argv,
      {
          {"frame / floor, default loop list (3 calls)", "frame/default/frame",
           "frame/default/floor", 1.1},
          {"frame / floor, mixed list (12 calls, 39 args, 2 texts)", "frame/mixed12/frame",
           "frame/mixed12/floor", 1.1},
          {"frame / floor, out-arguments (5 calls, 5 cells)", "frame/cells5/frame",
           "frame/cells5/floor", 1.1},
          {"runFrame / its floor (the same host operations made directly)", "frame/runFrame/plain",
           "frame/runFrame/floor", 1.1},
          {"runFrame, reloadonsave=true / its floor (a stamp every 60th frame too)",
           "frame/runFrame/reloadOnSave", "frame/runFrame/floorReloadOnSave", 1.1},
          {"runFrame, reloadonsave=true / runFrame without", "frame/runFrame/reloadOnSave",
           "frame/runFrame/plain"},
      },
      {
          {"heap allocations per frame, default loop list", "frame/default/frame",
           "allocs_per_frame", 0},
          {"heap allocations per frame, mixed list", "frame/mixed12/frame", "allocs_per_frame", 0},
          {"heap allocations per frame, out-arguments", "frame/cells5/frame", "allocs_per_frame",
           0},
          {"heap allocations per frame, runFrame with reloadonsave=true",
           "frame/runFrame/reloadOnSave", "allocs_per_frame", 0},
      });
}
