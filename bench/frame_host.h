#pragma once
// The host of the whole-frame benchmark: like the do-nothing host, but the pad poll answers from
// a table of pressed controls and the tick count runs 16 ms a frame, so that frames can hold and
// let go of buttons; it can record the operations made, to hold a floor to the frames it stands
// for.
#include <array>
#include <cstdint>
#include <vector>

namespace corvantide::bench::framehost {

struct Op {
  char kind;  // w scriptWait, i nativeInit, p nativePush64, c nativeCall, k key, t tickCount
  std::uint64_t value;
  bool operator==(const Op&) const = default;
};

// Pressed pad controls, by control id.
extern std::array<bool, 256> padDown;
// Records every later operation into `ops`, until stopRecording.
void startRecording(std::vector<Op>& ops);
void stopRecording();

}  // namespace corvantide::bench::framehost
