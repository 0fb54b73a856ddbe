#pragma once
// The trace of a run: what the simulated host recorded, printed as the player reads it (per
// frame, what the game would show and the calls the lists made) or as one JSON object per host
// operation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "exec/executor.h"
#include "natives/call_sections.h"
#include "platform/sim/sim_host.h"
#include "tools/sim/simulator.h"

namespace corvantide::simtool {

class Printer {
 public:
  // Runs recorded before the printer was made are not this scenario's.
  Printer(std::ostream& out, const Options& options);

  // Prints the operations recorded since the last call, and lets the host drop them.
  void flush();
  // A scenario command, shown where it takes effect.
  void note(const std::string& text);
  // What the dry run did or did not do for the command just noted, in its own words.
  void remark(const std::string& text);
  // Prints what is still gathered of the last frame.
  void finish();
  // The log as the last load wrote it, each line escaped ("no log" when there is none).
  void printLog();
  // The lines of once-section `id` that the last load set aside, as the log names them.
  void setAsideLines(ListId id);
  // What the plugin does with the scenario's letting go of `button`, as its own hold record and
  // pending level say: nothing before level 1, else that level's section, whose lines set aside
  // are named. Silent when the plugin is off or never saw the hold (the frames ran in a pause).
  void letGo(Button button);

 private:
  using HostOp = sim::HostOp;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::uint64_t noFrame = static_cast<std::uint64_t>(-1);
  struct ListedCall {
    ListId list;
    std::size_t callIndex = 0;             // in the list, skipped calls counted
    const CallFailure* failure = nullptr;  // the call the run stopped at
    bool runStart = false;                 // the first call shown of its list's run
  };

  std::size_t json(const std::vector<HostOp>& ops, std::size_t i);
  std::size_t readable(const std::vector<HostOp>& ops, std::size_t i);
  std::size_t sequence(const std::vector<HostOp>& ops, std::size_t i);
  // Also leaves in marks_ the marks that go under the call's line.
  std::string callText(NativeHash hash, const std::vector<const HostOp*>& pushes,
                       const HostOp* called, bool fromList);
  void queueListCalls();
  void announceLoad(const std::vector<HostOp>& ops, std::size_t before);
  void refreshNames();
  std::string nameOf(NativeHash hash);
  std::string nameField(NativeHash hash);
  void line(const HostOp& op, const std::string& text);
  void closeLoopRun();
  void endFrame();
  void printRepeats();

  std::ostream& out_;
  Options options_;
  std::uint64_t seenRuns_ = 0;
  std::vector<ListedCall> listed_;
  std::size_t nextListed_ = 0;
  NativeHash jsonHash_ = 0;  // the native begun last, and the pushes made to it so far
  std::size_t jsonPushes_ = 0;
  bool listCallNext_ = false;
  std::vector<std::string> marks_;
  const ListedCall* current_ = nullptr;  // the list call callText showed last, if known
  // The loop section's run as last shown in full, and the frame that showed it: a run that would
  // show the same lines again is one line that says so. Emptied at each load.
  std::vector<std::string> loopShown_;
  std::uint64_t loopShownFrame_ = 0;
  // In lines_: the loop section's run of this frame so far (from npos: none), and the verbose
  // player-context line that opens the next list call (npos: none).
  std::size_t loopFrom_ = npos, loopTo_ = npos, contextLine_ = npos;
  // The frame whose script paused (a wait of more than 0 ms), until the script next begins a
  // frame: what it does meanwhile is the rest of that frame.
  std::uint64_t pausedFrame_ = noFrame;
  std::size_t loadStart_ = npos;
  std::uint64_t frame_ = noFrame;
  std::uint32_t frameTime_ = 0;
  std::vector<std::string> lines_, previous_;
  // The frames folded into "the same": how many, the first and last, the first few of them, and
  // the distance between each two when it is always the same (0 when it is not).
  static constexpr std::size_t listedRepeats = 4;
  std::uint64_t repeats_ = 0, firstRepeat_ = 0, lastRepeat_ = 0, repeatStep_ = 0;
  std::array<std::uint64_t, listedRepeats> repeatFrames_{};
  std::unordered_map<NativeHash, std::string> byHash_;
};

}  // namespace corvantide::simtool
