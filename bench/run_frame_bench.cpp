// The whole frame the game sees (runFrame: the wait, four pad polls, the on/off key reads, the
// button holds and their messages, the once-list of a release, the loop list) over the default
// file, switched on: idle; with B held and with A held (long past level 10, so no message; a held A
// pauses the loop list); and a cycle of B held to level 2 and let go (the level 1 and 2 messages,
// then the B2 once-list), timed per cycle.
// Each is compared with a floor that makes the very host operations those frames make (recorded
// once and checked equal before timing), as direct code with every decision made beforehand.
// Heap allocations are counted with a replaced global operator new and reported per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "bench/frame_host.h"
#include "bench/loop_floor.h"
#include "config/settings.h"
#include "host/fixed_natives.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "runtime/loader.h"
#include "runtime/script.h"
#include "tests/support/heap_counter.h"

namespace corvantide::bench {
namespace {

using framehost::Op;

constexpr std::int32_t controlA = 223, controlB = 225;
ScriptState script = [] {
  ScriptState switchedOn;
  switchedOn.enabled = true;
  return switchedOn;
}();
Floor loopFloor, onceFloor;  // the loop list, and the B2 list a release at level 2 runs

// Which steps a frame makes beyond the wait, the polls and the first key read. The floor of each
// shape the cases use is a function of its own with these as constants, so that it branches on
// nothing: every decision is made when the floor is worked out, where each frame gets its function.
struct FrameShape {
  // Clock reads after each poll (A, B, X, Y): 2 for a button just pressed, 1 for one held.
  std::array<std::uint8_t, 4> ticks{};
  bool message = false;
  bool runsOnceList = false;
  bool paused = false;  // A held: no second key read, no loop list
  bool operator==(const FrameShape&) const = default;
};
struct FloorFrame {
  FrameShape shape;
  std::uint64_t format = 0;  // a message: the addresses the plugin pushed for it
  std::uint64_t message = 0;
  void (*run)(const FloorFrame&) = nullptr;  // the floor of its shape
};

template <std::int32_t control, std::uint8_t ticks>
[[gnu::always_inline]] inline void floorPoll(std::uint64_t& sink) {
  host::nativeInit(isControlPressed.hash);
  host::nativePush64(0);
  host::nativePush64(control);
  sink += *host::nativeCall();
  if constexpr (ticks >= 1) sink += host::tickCount();
  if constexpr (ticks == 2) sink += host::tickCount();
}

template <FrameShape shape>
void floorFrameAs(const FloorFrame& f) {
  host::scriptWait(0);
  std::uint64_t sink = 0;
  floorPoll<223, shape.ticks[0]>(sink);  // A, B, X, Y
  floorPoll<225, shape.ticks[1]>(sink);
  floorPoll<224, shape.ticks[2]>(sink);
  floorPoll<222, shape.ticks[3]>(sink);
  sink += static_cast<std::uint16_t>(host::asyncKeyState(settings.modActivateKey));
  if constexpr (shape.message) {
    host::nativeInit(beginTextCommandPrint.hash);
    host::nativePush64(f.format);
    host::nativeCall();
    host::nativeInit(addTextComponentSubstringPlayerName.hash);
    host::nativePush64(f.message);
    host::nativeCall();
    host::nativeInit(endTextCommandPrint.hash);
    host::nativePush64(1000);
    host::nativePush64(1);
    host::nativeCall();
  }
  if constexpr (shape.runsOnceList) runFloor(onceFloor);
  if constexpr (!shape.paused) {
    sink += static_cast<std::uint16_t>(host::asyncKeyState(settings.modActivateKey));
    runFloor(loopFloor);
  }
  benchmark::DoNotOptimize(sink);
}

constexpr FrameShape idleShape{};
constexpr FrameShape heldBShape{{0, 1, 0, 0}};
constexpr FrameShape heldAShape{{1, 0, 0, 0}, false, false, true};
constexpr FrameShape pressBShape{{0, 2, 0, 0}};
constexpr FrameShape heldBMessageShape{{0, 1, 0, 0}, true};
constexpr FrameShape releaseBShape{{}, false, true};

// The floor of a shape, or nullptr for a shape no case has.
void (*floorOfShape(const FrameShape& shape))(const FloorFrame&) {
  if (shape == idleShape) return floorFrameAs<idleShape>;
  if (shape == heldBShape) return floorFrameAs<heldBShape>;
  if (shape == heldAShape) return floorFrameAs<heldAShape>;
  if (shape == pressBShape) return floorFrameAs<pressBShape>;
  if (shape == heldBMessageShape) return floorFrameAs<heldBMessageShape>;
  if (shape == releaseBShape) return floorFrameAs<releaseBShape>;
  return nullptr;
}

// The frames of a recording, as the floor makes them: split at each frame's wait.
std::vector<FloorFrame> floorFramesOf(const std::vector<Op>& ops) {
  std::vector<FloorFrame> frames;
  std::size_t contextFetches = 0, keyReads = 0, polls = 0;
  const auto finish = [&] {
    if (frames.empty()) return;
    auto& shape = frames.back().shape;
    shape.runsOnceList = contextFetches > (keyReads == 2 ? loopFloor.calls.size() : 0);
    shape.paused = keyReads == 1;
    frames.back().run = floorOfShape(shape);
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    if (op.kind == 'w') {
      finish();
      frames.emplace_back();
      contextFetches = keyReads = polls = 0;
    }
    if (op.kind == 'i' && op.value == isControlPressed.hash) ++polls;
    if (op.kind == 't' && polls >= 1 && polls <= 4) ++frames.back().shape.ticks[polls - 1];
    if (op.kind == 'k') ++keyReads;
    if (op.kind == 'i' && op.value == playerId.hash) ++contextFetches;
    if (op.kind == 'i' && op.value == beginTextCommandPrint.hash && i + 4 < ops.size()) {
      frames.back().shape.message = true;
      frames.back().format = ops[i + 1].value;
      frames.back().message = ops[i + 4].value;
    }
  }
  finish();
  return frames;
}

// Frames with a button pressed (it stays pressed after them), or with it up.
void hold(std::int32_t control, int frames) {
  framehost::padDown[static_cast<std::size_t>(control)] = true;
  for (int i = 0; i < frames; ++i) runFrame(script);
}
void release(std::int32_t control, int frames) {
  framehost::padDown[static_cast<std::size_t>(control)] = false;
  for (int i = 0; i < frames; ++i) runFrame(script);
}
// Frames of B: held for `held` frames, then let go for `released`.
void playB(int held, int released) {
  hold(controlB, held);
  release(controlB, released);
}

// B held from 2 s plus two frames: level 2, then the release runs B2.
constexpr int cycleHeld = 2000 / 16 + 2;
// Held long past level 10: no more messages.
constexpr int longHold = 11000 / 16;
std::vector<FloorFrame> idleFloor, heldFloor, heldAFloor, cycleFloor;

void countAllocations(benchmark::State& state, std::size_t before, double framesPerIteration) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(test::allocationCount() - before) /
                         (static_cast<double>(state.iterations()) * framesPerIteration));
}

void idleFrame(benchmark::State& state) {
  playB(0, 3);
  const auto before = test::allocationCount();
  for (auto _ : state) runFrame(script);
  countAllocations(state, before, 1);
}
void idleFloorFrame(benchmark::State& state) {
  for (auto _ : state) floorFrameAs<idleShape>(idleFloor[0]);
}
// A button held long past level 10, and its floor.
void heldFrame(benchmark::State& state, std::int32_t control) {
  hold(control, longHold);
  const auto before = test::allocationCount();
  for (auto _ : state) runFrame(script);
  countAllocations(state, before, 1);
  release(control, 3);
}
template <FrameShape shape>
void heldFloorFrame(benchmark::State& state, std::int32_t control,
                    const std::vector<FloorFrame>& floor) {
  framehost::padDown[static_cast<std::size_t>(control)] = true;
  for (auto _ : state) floorFrameAs<shape>(floor[0]);
  framehost::padDown[static_cast<std::size_t>(control)] = false;
}
void heldBFrame(benchmark::State& state) { heldFrame(state, controlB); }
void heldBFloorFrame(benchmark::State& state) {
  heldFloorFrame<heldBShape>(state, controlB, heldFloor);
}
void heldAFrame(benchmark::State& state) { heldFrame(state, controlA); }
void heldAFloorFrame(benchmark::State& state) {
  heldFloorFrame<heldAShape>(state, controlA, heldAFloor);
}
void cycleFrames(benchmark::State& state) {
  playB(0, 3);
  const auto before = test::allocationCount();
  for (auto _ : state) playB(cycleHeld, 1);
  countAllocations(state, before, cycleHeld + 1);
}
void cycleFloorFrames(benchmark::State& state) {
  for (auto _ : state) {
    framehost::padDown[controlB] = true;
    for (std::size_t i = 0; i < cycleFloor.size(); ++i) {
      if (i + 1 == cycleFloor.size()) framehost::padDown[controlB] = false;
      cycleFloor[i].run(cycleFloor[i]);
    }
  }
}
BENCHMARK(idleFrame)->Name("runframe/idle/frame");
BENCHMARK(idleFloorFrame)->Name("runframe/idle/floor");
BENCHMARK(heldBFrame)->Name("runframe/holdB/frame");
BENCHMARK(heldBFloorFrame)->Name("runframe/holdB/floor");
BENCHMARK(heldAFrame)->Name("runframe/holdA/frame");
BENCHMARK(heldAFloorFrame)->Name("runframe/holdA/floor");
BENCHMARK(cycleFrames)->Name("runframe/releaseB2/frame");
BENCHMARK(cycleFloorFrames)->Name("runframe/releaseB2/floor");

// Records what `play` makes.
template <class F>
std::vector<Op> recorded(F&& play) {
  std::vector<Op> ops;
  framehost::startRecording(ops);
  play();
  framehost::stopRecording();
  return ops;
}

// Works out each floor from the frames it stands for and holds it to them, operation by
// operation; false (with a message) when they differ.
bool prepareFloors() {
  loopFloor = floorOf(loopList);
  onceFloor = floorOf(onceList(Button::B, 2));
  playB(0, 3);
  const auto idle = recorded([] { playB(0, 1); });
  hold(controlB, longHold);
  const auto held = recorded([] { runFrame(script); });
  release(controlB, 3);
  hold(controlA, longHold);
  const auto heldA = recorded([] { runFrame(script); });
  release(controlA, 3);
  const auto cycle = recorded([] { playB(cycleHeld, 1); });
  idleFloor = floorFramesOf(idle);
  heldFloor = floorFramesOf(held);
  heldAFloor = floorFramesOf(heldA);
  cycleFloor = floorFramesOf(cycle);
  const struct {
    const char* name;
    const std::vector<Op>& frames;
    const std::vector<FloorFrame>& floor;
    std::int32_t control;  // the button held, as the pad answers in the floor's benchmark
  } cases[] = {{"idle", idle, idleFloor, controlB},
               {"hold B", held, heldFloor, controlB},
               {"hold A", heldA, heldAFloor, controlA},
               {"release B2", cycle, cycleFloor, controlB}};
  for (const auto& c : cases) {
    for (const auto& frame : c.floor) {
      if (frame.run == nullptr) {
        std::fprintf(stderr, "runframe bench: the %s case makes a frame no floor has\n", c.name);
        return false;
      }
    }
    const auto floorOps = recorded([&] {
      for (const auto& frame : c.floor) {
        framehost::padDown[static_cast<std::size_t>(c.control)] =
            frame.shape.ticks != decltype(frame.shape.ticks){};
        frame.run(frame);
      }
      framehost::padDown[static_cast<std::size_t>(c.control)] = false;
    });
    if (floorOps != c.frames) {
      std::fprintf(stderr, "runframe bench: the %s floor makes other host operations (%zu, %zu)\n",
                   c.name, floorOps.size(), c.frames.size());
      return false;
    }
  }
  // Each steady case is timed through the floor of its shape, called directly.
  const auto oneFrameOf = [](const std::vector<FloorFrame>& floor, const FrameShape& shape) {
    return floor.size() == 1 && floor[0].shape == shape;
  };
  if (!oneFrameOf(idleFloor, idleShape) || !oneFrameOf(heldFloor, heldBShape) ||
      !oneFrameOf(heldAFloor, heldAShape)) {
    std::fprintf(stderr, "runframe bench: a steady case makes a frame of another shape\n");
    return false;
  }
  std::size_t messages = 0, onceRuns = 0;
  for (const auto& frame : cycleFloor) {
    messages += frame.shape.message;
    onceRuns += frame.shape.runsOnceList;
  }
  if (messages != 2 || onceRuns != 1 || onceFloor.calls.size() != 2) {
    std::fprintf(stderr, "runframe bench: the cycle shows %zu messages and runs %zu once-lists\n",
                 messages, onceRuns);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  bench::ScratchFolder folder("runframe");
  loadConfiguration();  // writes the default file first
  if (loopList.size() != 3 || !bench::prepareFloors()) return 1;
  return bench::runAndReport(
      argc, argv,
      {
          {"runFrame / floor, idle (default file, on)", "runframe/idle/frame",
           "runframe/idle/floor", 1.1},
          {"runFrame / floor, B held past level 10", "runframe/holdB/frame", "runframe/holdB/floor",
           1.1},
          {"runFrame / floor, A held past level 10 (the loop list paused)", "runframe/holdA/frame",
           "runframe/holdA/floor", 1.1},
          {"runFrame / floor, B held to level 2 and let go (129 frames, 2 messages, B2 run)",
           "runframe/releaseB2/frame", "runframe/releaseB2/floor", 1.1},
      },
      {
          {"heap allocations per frame, idle", "runframe/idle/frame", "allocs_per_frame", 0},
          {"heap allocations per frame, B held", "runframe/holdB/frame", "allocs_per_frame", 0},
          {"heap allocations per frame, A held", "runframe/holdA/frame", "allocs_per_frame", 0},
          {"heap allocations per frame, release cycle", "runframe/releaseB2/frame",
           "allocs_per_frame", 0},
      });
}
