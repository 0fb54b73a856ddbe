#include "tools/sim/simulator.h"

#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "host/host.h"
#include "platform/sim/sim_host.h"
#include "runtime/buttons.h"
#include "runtime/script.h"
#include "tools/sim/printer.h"
#include "tools/sim/scenario_files.h"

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

}  // namespace

std::optional<std::string> runScenario(const std::vector<Command>& commands, const Options& options,
                                       std::ostream& out) {
  sim::resetHost();
  sim::controls().recordQueries = true;
  const OutOfMemoryHandler outOfMemoryHandler;
  std::optional<std::string> error;
  // Room for the reason, taken before the run: when memory has run out, saying so needs none.
  std::string reason;
  reason.reserve(160);
  const auto stopOutOfMemory = [&](std::string_view text, std::uint64_t frame) {
    if (!error) error.emplace(std::move(reason));
    error->assign(text);
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, frame).ptr;
    error->append(" at frame ").append(number, end).append("; the run stops here");
  };
  try {
    sim::registerScript(&scriptMain);
    Printer printer(out, options);
    const auto step = [&] {
      sim::stepFrame();
      printer.flush();
      if (sim::outOfMemoryAtStart())
        stopOutOfMemory(
            "out of memory while the script was starting (its first load of "
            "Corvantide.ini)",
            sim::frameCount());
      else if (sim::outOfMemory())
        stopOutOfMemory("out of memory in the simulated game", sim::frameCount());
      else if (!out)
        error = "the output cannot be written; the run stops here";
      return !error;
    };
    // Frames until `ms` of virtual time have passed, counted in 64 bits so that every wait ends.
    const auto waitFor = [&](std::uint32_t ms) {
      for (std::uint64_t elapsed = 0; elapsed < ms; elapsed += sim::controls().frameMs)
        if (!step()) return false;
      return true;
    };
    auto& controls = sim::controls();
    for (const auto& command : commands) {
      if (error) break;
      printer.note(command.source);
      const auto& n = command.numbers;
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
        case CommandKind::pad:
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = command.down;
          break;
        case CommandKind::hold:
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = true;
          waitFor(n[1]);
          controls.padPressed[controlId(static_cast<Button>(n[0]))] = false;
          break;
        case CommandKind::writeIni:
          if (auto failed = replaceConfigFile(command.text))
            error = "line " + std::to_string(command.line) + ": write-ini: " + *failed +
                    "; the scenario stops here";
          else
            sim::noteFileWritten(host::configPath);  // its stamp changes, as a save's does
          break;
        case CommandKind::printLog: printer.printLog(); break;
        case CommandKind::deleteIni:
          if (auto failed = removeConfigFile())
            error = "line " + std::to_string(command.line) + ": delete-ini: " + *failed +
                    "; the scenario stops here";
          break;
        case CommandKind::unload: sim::unregisterScript(); break;
      }
    }
    sim::unregisterScript();
    printer.flush();
    printer.finish();
  } catch (const std::bad_alloc&) {
    sim::unregisterScript();
    stopOutOfMemory("out of memory in the simulator", sim::frameCount());
  }
  if (!error && !out) error = "the output cannot be written";
  return error;
}

}  // namespace corvantide::simtool
