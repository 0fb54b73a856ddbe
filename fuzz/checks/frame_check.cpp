/*
 * Plays a byte stream against the real scriptMain on a simulated host and reports the first broken
 * rule as text. A Driver resets the plugin, writes a starting configuration file, registers the
 * script, and then turns each byte into frames, key or pad toggles, file changes or clock changes.
 * Every frame goes through one path: run it, fold its host operations into the optional
 * fingerprint, check them in order, clear the trace. The checks carry a small state between
 * operations: the native begun, its pushes so far and the time of the last yield. File helpers
 * work either on disk or on the host's files in memory, so both modes play the same events.
 */
#include "fuzz/checks/frame_check.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "exec/executor.h"
#include "exec/out_arguments.h"
#include "fuzz/checks/config_check.h"
#include "natives/catalogue.h"
#include "platform/sim/sim_host.h"
#include "runtime/script.h"

namespace corvantide::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr const char* fileName = "Corvantide.ini";
// The key event toggles only these two. A fixture whose on/off key is K therefore loads a key that
// no event presses.
constexpr std::uint32_t keyF5 = 0x74, keyF6 = 0x75;

// The natives here take from zero to three parameters, so the push-count checks meet different
// totals, including a native with nothing to push.
constexpr std::string_view catalogue =
    "[NATIVES]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
    " SET_RADIO_TO_STATION_NAME(const char* stationName)=0xC69EDA28699D5107\n"
    " SET_ENTITY_HEADING(Entity entity, float heading)=0x8E2530AA8ADA980E\n"
    " SET_PLAYER_WANTED_LEVEL(Player player, int wantedLevel, BOOL disableNoMission)="
    "0x39FF19C64EF7DA5B\n"
    " REMOVE_WEAPON_FROM_PED(Ped ped, Hash weaponHash)=0x4899CB088EDF59B8\n";

// The files the events switch between: usable lists, lists that fail, and files that load
// nothing or little.
const std::array<std::string, 6>& fixtures() {
  // Built once, on the first call. The texts differ in line endings as well as content: the first
  // uses LF, the second CRLF, the fourth a byte order mark and bare CR, and the fifth is empty.
  static const std::array<std::string, 6> files{
      std::string("[Settings]\nmodactivatekey=F5\ndefaultenabled=false\n"
                  "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\nSET_RADIO_TO_STATION_NAME(RADIO_01)\n"
                  "[HASH_ONCE_B1]\nCLEAR_PED_TASKS(ped)\n[HASH_ONCE_Y2]\nSET_ENTITY_HEADING(ped, "
                  "90.5)\n[HASH_ONCE_X3]\nREMOVE_WEAPON_FROM_PED(ped, GADGET_PARACHUTE)\n"
                  "[HASH_ONCE_A10]\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\n") +
          std::string(catalogue),
      std::string("[Settings]\r\nmodactivatekey=F6\r\ndefaultenabled=TRUE\r\n[HASH_LOOP]\r\n"
                  "SET_ENTITY_HEADING(vehicle, 1e39)\r\nINVALIDATE_IDLE_CAM()\r\n"
                  "[HASH_ONCE_B2]\r\nADVANCE_CLOCK_TIME_TO(1, noon, 2)\r\n"
                  "[HASH_ONCE_Y1]\r\nREMOVE_WEAPON_FROM_PED(ped, 0x)\r\n"
                  "[HASH_ONCE_A1]\r\nSET_PLAYER_WANTED_LEVEL(player, 2, yes)\r\n") +
          std::string(catalogue),
      std::string("[Settings]\nmodactivatekey=K\ndefaultenabled=true\n[HASH_ONCE_X1]\n"
                  "SET_RADIO_TO_STATION_NAME(\"a, b\")\nSET_RADIO_TO_STATION_NAME()\n"
                  "[HASH_ONCE_X2]\nSET_ENTITY_HEADING(4294967296, 1)\n") +
          std::string(catalogue),
      std::string(
          "\xEF\xBB\xBF[Settings]\rmodactivatekey=F6\r[HASH_LOOP]\rINVALIDATE_IDLE_CAM()\r") +
          std::string(catalogue),
      std::string(),
      std::string("[Settings]\nmodactivatekey=F5\n[HASH_LOOP]\nSET_RADIO_TO_STATION_NAME(x\0y)\n"
                  "ADVANCE_CLOCK_TIME_TO(2147483648, 0, 0)\n",
                  93) +
          std::string(catalogue),
  };
  return files;
}

// The player's file, in the current folder or in the host's files in memory.
void removeFile() {
  if (sim::usingMemoryFiles()) {
    sim::memoryFiles().erase(fileName);
    return;
  }
  // The error_code overload keeps a missing file from throwing, and remove_all also takes away a
  // folder left under this name.
  std::error_code ignored;
  fs::remove_all(fileName, ignored);
}

bool fileIsFolder() {
  if (sim::usingMemoryFiles()) {
    const auto found = sim::memoryFiles().find(fileName);
    return found != sim::memoryFiles().end() && found->second.folder;
  }
  std::error_code ignored;
  return fs::is_directory(fileName, ignored);
}

void makeFolder() {
  // create_directory does not replace a regular file, so the name has to be free first.
  removeFile();
  if (sim::usingMemoryFiles()) {
    sim::memoryFiles()[fileName] = sim::MemoryFile{true, {}};
    return;
  }
  std::error_code ignored;
  fs::create_directory(fileName, ignored);
}

void writeFixture(std::size_t index) {
  // The name may be a folder at this point, and an output stream cannot open one. The index wraps,
  // so an event argument of 31 picks fixture 31 % 6 = 1.
  removeFile();
  const auto& text = fixtures()[index % fixtures().size()];
  if (sim::usingMemoryFiles()) {
    sim::memoryFiles()[fileName] = sim::MemoryFile{false, text};
    return;
  }
  // Binary mode keeps the fixtures' CR and LF bytes exactly as written on every platform.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool validSubtitle(const std::string& text) {
  if (text == "Mod Enabled" || text == "Mod Disabled") return true;
  // A native of a list that faulted (a number given to a pointer parameter, in the simulated host).
  if (text.starts_with("Corvantide stopped a fault in ")) return true;
  static const std::set<std::string> levels = [] {
    std::set<std::string> all;
    for (const char button : {'B', 'Y', 'X', 'A'})
      for (int level = 1; level <= 10; ++level)
        all.insert(std::string("Hash ") + button + " Level " + std::to_string(level));
    return all;
  }();
  return levels.contains(text);
}

// These natives are called by the plugin itself rather than from a list, so their push counts are
// not compared with a signature, and one begun but never invoked is always reported.
bool isFixedNative(NativeHash hash) {
  return hash == playerId.hash || hash == playerPedId.hash || hash == getVehiclePedIsIn.hash ||
         hash == isControlPressed.hash || hash == beginTextCommandPrint.hash ||
         hash == addTextComponentSubstringPlayerName.hash || hash == endTextCommandPrint.hash;
}

// Folds what the host saw in one operation into `sum`, leaving out what depends on where memory
// is: an address the plugin pushed counts by the text or cell there.
void fold(std::uint64_t& sum, const sim::HostOp& op) {
  const auto mix = [&sum](std::uint64_t value) {
    sum = (sum ^ value) * 0x100000001B3ULL;  // FNV-1a, one 64-bit word at a time
  };
  // The length goes in first, so neighbouring texts cannot run together: "ab" then "c" mixes
  // differently from "a" then "bc".
  const auto mixText = [&mix](std::string_view text) {
    mix(text.size());
    for (const char c : text) mix(static_cast<unsigned char>(c));
  };
  mix(static_cast<std::uint64_t>(op.kind));
  mix(op.result);
  mix(op.frame);
  mix(op.time);
  mix(op.faulted ? 1 : 0);
  if (op.hasText)
    mixText(op.text);
  else if (op.kind == sim::OpKind::nativePush64 && outCellAt(op.value) != nullptr)
    mixText(op.cell);
  else
    mix(op.value);
}

class Driver {
 public:
  explicit Driver(std::uint64_t* fingerprint) : fingerprint_(fingerprint) {}

  // The file is in place and the wait clock set before the first frame runs, since step() measures
  // from lastWait_. Byte 0x1B, for example, splits into event 3 with argument 3, a hold of at
  // least 400 ms.
  std::optional<std::string> play(std::string_view events) {
    resetPlugin();
    writeFixture(0);
    sim::controls().recordQueries = false;
    sim::registerScript(&scriptMain);
    lastWait_ = sim::now();
    if (auto problem = step()) return problem;
    for (const char c : events) {
      const auto byte = static_cast<unsigned char>(c);
      if (auto problem = event(byte & 7U, byte >> 3)) return problem;
    }
    return std::nullopt;
  }

  // Runs on an early return too. The script is unregistered before the state it works on is reset.
  ~Driver() {
    sim::unregisterScript();
    resetPlugin();
  }

 private:
  std::optional<std::string> event(unsigned kind, unsigned arg) {
    auto& controls = sim::controls();
    switch (kind) {
      case 0:
        // Runs one to eight frames: argument 9 gives 9 % 8 = 1, so two frames.
        for (unsigned i = 0; i <= arg % 8; ++i)
          if (auto problem = step()) return problem;
        return std::nullopt;
      case 1: {
        // One event presses and a later one releases, so a hold is a toggle, some frames, and a
        // second toggle.
        auto& down = controls.keysDown[(arg & 1) != 0 ? keyF6 : keyF5];
        down = !down;
        return step();
      }
      case 2: {
        auto& pressed = controls.padPressed[padControlIds[arg & 3]];
        pressed = !pressed;
        return step();
      }
      case 3: {  // a stretch of frames, as in a hold
        const auto start = sim::now();
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps during the
        // hold.
        while (sim::now() - start < (arg + 1) * 100)
          if (auto problem = step()) return problem;
        return std::nullopt;
      }
      // Events 4, 5 and 6 run no frame themselves; the script can notice them only when a later
      // event steps.
      case 4: writeFixture(arg); return std::nullopt;
      case 5: {
        // The deletion happens at most once per run, even across restarts. Later events with this
        // bit set toggle the folder like the others, and undoing a folder leaves no file rather
        // than the earlier text.
        if ((arg & 16) != 0 && !deleted_) {  // the file removed: the next load writes the default
          deleted_ = true;
          removeFile();
        } else if (fileIsFolder()) {
          removeFile();
        } else {
          makeFolder();
        }
        return std::nullopt;
      }
      // Gives 1 to 125 ms and never zero, because the hold loop ends only if the clock moves.
      case 6: controls.frameMs = 1 + arg * 4; return std::nullopt;
      default:
        if (arg == 0) {  // the game restarts the script
          sim::registerScript(&scriptMain);
        } else {
          // The tick count only moves forward (wrapping at 2^32): a jump to just before the wrap
          // is made only when that is ahead, else a jump of some seconds.
          constexpr std::uint32_t nearWrap = 0xFFFFFFFFU - 500;
          // Ahead means less than half the 32-bit range away. At 0xFFFFFFFF the difference is
          // 0xFFFFFE0C, so the target counts as behind and the jump is 31 * 997 = 30907 ms
          // instead.
          const bool wrapAhead = nearWrap - sim::now() < 0x80000000U && nearWrap != sim::now();
          sim::setTime(arg == 31 && wrapAhead ? nearWrap : sim::now() + arg * 997);
        }
        // Without this, the jump itself would count as time without a yield.
        lastWait_ = sim::now();
        return step();
    }
  }

  // One host frame, then the checks of its operations.
  std::optional<std::string> step() {
    sim::stepFrame();
    if (fingerprint_ != nullptr)
      for (const auto& op : sim::trace()) fold(*fingerprint_, op);
    auto problem = checkTrace();
    // Cleared after a failure as well, so each check sees the operations of a single frame.
    sim::clearTrace();
    // With a 1 ms frame the limit is 1002 ms, with 125 ms it is 1250. A problem found in the trace
    // takes precedence over this one.
    if (!problem && sim::now() - lastWait_ > 1000 + 2 * sim::controls().frameMs)
      problem = "the script did not yield for " + std::to_string(sim::now() - lastWait_) + " ms";
    return problem;
  }

  // Reads the trace as a sequence of init, pushes and call. A new init, a wait or the end of the
  // trace closes a native still pending, so none carries over to the next frame.
  std::optional<std::string> checkTrace() {
    const auto& ops = sim::trace();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const auto& op = ops[i];
      switch (op.kind) {
        case sim::OpKind::scriptWait:  // natives finish before a yield: a begun one was dropped
          if (auto problem = closeDropped()) return problem;
          lastWait_ = op.time;
          break;
        case sim::OpKind::nativeInit:
          if (auto problem = closeDropped()) return problem;
          pending_ = true;
          pendingHash_ = op.value;
          pushes_ = 0;
          break;
        case sim::OpKind::nativePush64:
          if (!pending_) return "a push with no native begun";
          ++pushes_;
          if (pendingHash_ == addTextComponentSubstringPlayerName.hash &&
              (!op.hasText || !validSubtitle(op.text)))
            return "subtitle \"" + op.text + "\" is none the plugin shows";
          break;
        case sim::OpKind::nativeCall: {
          if (!pending_ || op.value != pendingHash_) return "a call with no native begun";
          // Cleared before the fixed-native exit, otherwise closeDropped would report a call that
          // was invoked.
          pending_ = false;
          if (isFixedNative(op.value)) break;
          const auto found = signatures.find(op.value);
          if (found == signatures.end() || paramsOf(found->second).params.size() != pushes_)
            return "a list call was invoked without one push per parameter";
          break;
        }
        default: break;
      }
    }
    return closeDropped();
  }

  // The native begun before this one was never invoked: only a list call stopped at a failing
  // argument may be left so.
  std::optional<std::string> closeDropped() {
    // SET_ENTITY_HEADING has two parameters, so being dropped after zero or one push passes and
    // after two is reported. A native without parameters has no argument to fail at, so dropping
    // it is always reported.
    if (!pending_) return std::nullopt;
    pending_ = false;
    const auto found = signatures.find(pendingHash_);
    if (isFixedNative(pendingHash_) || found == signatures.end() ||
        pushes_ >= paramsOf(found->second).params.size())
      return "a native was begun and dropped, not at a failing argument";
    return std::nullopt;
  }

  bool pending_ = false;
  // Meaningful only while pending_ is true, as is pushes_.
  NativeHash pendingHash_ = 0;
  std::size_t pushes_ = 0;
  std::uint32_t lastWait_ = 0;
  bool deleted_ = false;
  std::uint64_t* fingerprint_ = nullptr;
};

}  // namespace

std::optional<std::string> checkFrameEvents(std::string_view events, std::uint64_t* fingerprint) {
  // Overwrites whatever the caller had there, so sums of separate runs can be compared directly.
  if (fingerprint != nullptr) *fingerprint = 0xCBF29CE484222325ULL;
  Driver driver(fingerprint);
  return driver.play(events);
}

}  // namespace corvantide::fuzz
