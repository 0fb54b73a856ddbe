#pragma once
// The floor of a list run: the same host operations as the executor makes for a list, every slot
// worked out beforehand into one flat array (text copies made beforehand too). Only the
// player-context values are read from the host's answers, as any caller must.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "natives/call_sections.h"

namespace corvantide::bench {

struct FloorSlot {
  enum Source : std::uint8_t { constant, ped, player, vehicle } source = constant;
  bool cell = false;  // an "&" argument: the value goes into a cell, whose address is pushed
  std::uint64_t value = 0;
};
struct FloorCall {
  NativeHash hash = 0;
  std::uint32_t first = 0, count = 0;
};
struct Floor {
  std::vector<FloorCall> calls;
  std::vector<FloorSlot> slots;
  std::deque<std::string> texts;
};

// Works out the floor of a list from the catalogue as loaded.
Floor floorOf(const CallList& list);
// Makes the host operations of one run of the list.
void runFloor(const Floor& floor);
// The floor of a list with "&" arguments: as runFloor, and each "&" slot's value written into a
// zeroed cell of the same size as the plugin's, whose address is pushed.
void runCellFloor(const Floor& floor);

}  // namespace corvantide::bench
