#pragma once
// The simulated host: binds the host seam to a virtual millisecond clock, keys and pad controls
// set by a driver, scripted answers for the player context, and a trace of every operation.
// Files are the real ones of the working directory (POSIX).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvantide::sim {

enum class OpKind : std::uint8_t {
  scriptWait,    // value: milliseconds
  nativeInit,    // value: hash
  nativePush64,  // value: slot; text: the text at the slot's address, where the param is text
  nativeCall,    // value: hash of the call; result: low 32 bits answered
  keyState,      // value: virtual key; result: 1 if down
  tickCount,     // result: the tick count answered
  keyScan,       // value: character; result: answer
  fileState,     // result: 0 present, 1 absent, 2 unknown
  renameNoReplace,
};

struct HostOp {
  OpKind kind = OpKind::nativeCall;
  std::uint64_t value = 0;
  std::uint64_t result = 0;
  std::uint64_t frame = 0;  // frames started so far (each scriptWait(0) starts one)
  std::uint32_t time = 0;   // virtual tick count when the operation was made
  bool hasText = false;
  std::string text;
};

// Everything the driver controls. Reset gives a fresh host: time 0, nothing pressed.
struct HostControls {
  std::uint32_t ped = 0x0100;
  std::uint32_t player = 0x0001;
  std::uint32_t vehicle = 0x0200;
  std::map<std::uint32_t, bool> keysDown;   // virtual key -> down
  std::map<std::int32_t, bool> padPressed;  // control id -> pressed
  bool usLayout = true;                     // letters map to 0x41..0x5A; false: no letter keys
  bool recordQueries = true;                // record keyState/tickCount/fileState ops too
};

// Resets the clock, the trace and all controls.
void resetHost();
HostControls& controls();
const std::vector<HostOp>& trace();
void clearTrace();

std::uint32_t now();
void setTime(std::uint32_t ms);
void advanceTime(std::uint32_t ms);
std::uint64_t frameCount();

// Called by scriptWait. The default advances the clock by the wait and counts a frame for a
// wait of 0; a fiber driver replaces it to hand control back to the host.
using WaitHandler = void (*)(std::uint32_t ms);
void setWaitHandler(WaitHandler handler);

}  // namespace corvantide::sim
