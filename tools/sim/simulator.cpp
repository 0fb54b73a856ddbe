#include "tools/sim/simulator.h"

#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "config/settings.h"
#include "host/host.h"
#include "natives/call_sections.h"
#include "platform/sim/sim_host.h"
#include "runtime/buttons.h"
#include "runtime/load_log.h"
#include "runtime/load_record.h"
#include "runtime/script.h"
#include "tools/sim/printer.h"
#include "tools/sim/scenario_files.h"
#include "tools/sim/trace_values.h"
#include "tools/sim/trace_words.h"

namespace corvantide::simtool {

namespace {

// Exhausted memory anywhere in a run stops it: the plugin drops a failed frame and loads a file it
// cannot hold as nothing, so without this a run short of memory would end as a success with a
// trace of a file that loaded nothing. Noted, then failed as if there were no handler.
void noteOutOfMemory() {
  sim::noteOutOfMemory();
  throw std::bad_alloc();
}

// The handler above for the length of a run; the one before it afterwards.
class OutOfMemoryHandler {
 public:
  OutOfMemoryHandler() : previous_(std::set_new_handler(&noteOutOfMemory)) {}
  ~OutOfMemoryHandler() { std::set_new_handler(previous_); }
  OutOfMemoryHandler(const OutOfMemoryHandler&) = delete;
  OutOfMemoryHandler& operator=(const OutOfMemoryHandler&) = delete;

 private:
  std::new_handler previous_;
};

// Notes why a run stops for want of memory, into `reason`'s storage taken before the run: when
// memory has run out, saying so needs none.
void stopOutOfMemory(std::optional<std::string>& error, std::string& reason,
                     std::string_view text) {
  if (!error) error.emplace(std::move(reason));
  error->assign(text);
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, sim::frameCount()).ptr;
  error->append(" at frame ").append(number, end).append("; the run stops here");
}

// One run of a scenario: the frames it steps, the commands it plays, and why it stopped early.
class Run {
 public:
  Run(std::ostream& out, const Options& options, std::optional<std::string>& error,
      std::string& reason)
      : out_(out), printer_(out, options), error_(error), reason_(reason) {}

  void play(const Command& command);

  void finish() {
    sim::unregisterScript();
    printer_.flush();
    printer_.finish();
  }

 private:
  // One host frame, printed. False once the run must stop.
  bool step() {
    sim::stepFrame();
    printer_.flush();
    if (sim::outOfMemoryAtStart())
      stopOutOfMemory(
          error_, reason_,
          "out of memory while the script was starting (its first load of Corvantide.ini)");
    else if (sim::outOfMemory())
      stopOutOfMemory(error_, reason_, "out of memory in the simulated game");
    else if (!out_)
      error_ = "the output cannot be written; the run stops here";
    return !error_;
  }

  // Frames until `ms` of virtual time have passed, counted in 64 bits so that every wait ends.
  bool waitFor(std::uint32_t ms) {
    for (std::uint64_t elapsed = 0; elapsed < ms; elapsed += sim::controls().frameMs)
      if (!step()) return false;
    return true;
  }

  bool& padPressed(Button button) { return sim::controls().padPressed[controlId(button)]; }

  void switchPlugin(const Command& command);
  void holdLists();
  bool holdToLevel(ListId id);

  std::ostream& out_;
  Printer printer_;
  std::optional<std::string>& error_;
  std::string& reason_;
};

void Run::play(const Command& command) {
  auto& controls = sim::controls();
  const auto& n = command.numbers;
  printer_.note(command.source);
  // The plugin reads the file in its first frame and no key or button before the next: a press
  // before any frame would be lost without a word.
  if (pressesKeysOrButtons(command.kind) && sim::frameCount() == 0) {
    printer_.remark(firstFrameFirst());
    if (!step()) return;
  }
  switch (command.kind) {
    case CommandKind::frameTime: controls.frameMs = n[0]; break;
    case CommandKind::clock: sim::setTime(n[0]); break;
    case CommandKind::handles:
      controls.ped = n[0];
      controls.player = n[1];
      controls.vehicle = n[2];
      break;
    case CommandKind::frames:
      for (std::uint32_t i = 0; i < n[0] && step(); ++i) {
      }
      break;
    case CommandKind::wait: waitFor(n[0]); break;
    case CommandKind::key: controls.keysDown[n[0]] = command.down; break;
    case CommandKind::tap:
      controls.keysDown[n[0]] = true;
      step();
      controls.keysDown[n[0]] = false;
      break;
    case CommandKind::pad: {
      const bool wasDown = padPressed(static_cast<Button>(n[0]));
      padPressed(static_cast<Button>(n[0])) = command.down;
      if (wasDown && !command.down) printer_.letGo(static_cast<Button>(n[0]));
      break;
    }
    case CommandKind::hold: {
      padPressed(static_cast<Button>(n[0])) = true;
      const bool held = waitFor(n[1]);
      padPressed(static_cast<Button>(n[0])) = false;
      if (held) printer_.letGo(static_cast<Button>(n[0]));
      break;
    }
    case CommandKind::switchPlugin: switchPlugin(command); break;
    case CommandKind::holdLists: holdLists(); break;
    case CommandKind::writeIni:
      if (auto failed = replaceConfigFile(command.text))
        error_ = "line " + std::to_string(command.line) + ": write-ini: " + *failed +
                 "; the scenario stops here";
      else
        sim::noteFileWritten(host::configPath);  // its stamp changes, as a save's does
      break;
    case CommandKind::printLog: printer_.printLog(); break;
    case CommandKind::deleteIni:
      if (auto failed = removeConfigFile())
        error_ = "line " + std::to_string(command.line) + ": delete-ini: " + *failed +
                 "; the scenario stops here";
      break;
    case CommandKind::unload: sim::unregisterScript(); break;
  }
}

// The on/off key of the last load, tapped for a frame unless the plugin already is as asked. The
// plugin's own switch says which it is, so a file that starts the plugin on, or names another
// key, is switched as the player would switch it.
void Run::switchPlugin(const Command& command) {
  const auto key = settings.modActivateKey;
  // 0: no load has read a key; 0xFF: the layout has no key for the letter. No key reports either.
  const bool noKey = key == 0 || key == 0xFF;
  if (scriptSwitchedOn() == command.down) return printer_.remark(alreadySwitched(command.down));
  if (noKey) return printer_.remark(noOnOffKey());
  printer_.remark(switchNote(keyName(key)));
  auto& keys = sim::controls().keysDown;
  keys[key] = true;
  step();
  keys[key] = false;
}

// Every once-list the last load found lines for, in list order: held to its level and let go.
void Run::holdLists() {
  if (!scriptSwitchedOn()) return printer_.remark(holdsWhileOff());
  bool any = false;
  for (std::size_t index = 1; index < callListCount && !error_; ++index) {
    const auto& counts = loadRecord.lists[index];
    if (counts.willRun == 0 && counts.setAside == 0) continue;
    any = true;
    printer_.note(holdNote(listAt(index), counts));
    printer_.setAsideLines(listAt(index));
    if (!holdToLevel(listAt(index))) return;
  }
  if (!any) printer_.remark(noOnceListLines());
}

// Holds the button of once-list `id` until the plugin has taken its level (its own pending level
// says so), then lets go for one frame: the frame that runs the list. The plugin is on, so the
// level is taken at the first frame past the level's second, at the latest.
bool Run::holdToLevel(ListId id) {
  const auto button = id.button;
  const auto index = static_cast<std::size_t>(button);
  padPressed(button) = true;
  const auto frameMs = sim::controls().frameMs;
  const std::uint64_t longest = static_cast<std::uint64_t>(id.level) * 1000 + frameMs;
  bool reached = false;
  for (std::uint64_t held = 0; !reached && held <= longest; held += frameMs) {
    if (!step()) return false;
    reached = buttonState(button).held && pendingLevels[index] >= id.level;
  }
  const auto level = pendingLevels[index];
  padPressed(button) = false;
  if (!step()) return false;
  if (level > id.level) printer_.remark(levelPassed(id.level, level));
  return true;
}

}  // namespace

std::optional<std::string> runScenario(const std::vector<Command>& commands, const Options& options,
                                       std::ostream& out) {
  sim::resetHost();
  sim::controls().recordQueries = true;
  // A dry run never changes the player's Corvantide.log (after a crash in the game it may be the
  // only record): the plugin's log and its fault lines stay in memory, where print-log reads them.
  sim::useMemoryFiles(false);
  sim::keepInMemory(loadLogPath());
  const OutOfMemoryHandler outOfMemoryHandler;
  std::optional<std::string> error;
  std::string reason;
  reason.reserve(160);
  try {
    sim::registerScript(&scriptMain);
    Run run(out, options, error, reason);
    for (const auto& command : commands) {
      if (error) break;
      run.play(command);
    }
    run.finish();
  } catch (const std::bad_alloc&) {
    sim::unregisterScript();
    stopOutOfMemory(error, reason, "out of memory in the simulator");
  }
  if (!error && !out) error = "the output cannot be written";
  return error;
}

}  // namespace corvantide::simtool
