// A native that faults, against the simulated host: it models the fault of a number given to a
// pointer parameter (and a test's native may fault on purpose), tells the plugin at the fault as
// the Windows guard does, and leaves the call with no result. What the plugin does then: the line
// in Corvantide.log at the fault, the rest of that list dropped, the line set aside until the next
// load, a subtitle once per line and load, and for a fault in one of its own natives the end of
// that frame's work.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/settings.h"
#include "exec/guard.h"
#include "exec/prepared.h"
#include "runtime/buttons.h"
#include "runtime/faults.h"
#include "runtime/load_log.h"
#include "runtime/script.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using sim::OpKind;

constexpr std::uint32_t keyF5 = 0x74;
constexpr NativeHash clearPedTasks = 0xE1EF3C1216AFF2CD;
constexpr NativeHash idleCam = 0xF4F2C0D4EE209E20;
constexpr NativeHash nearbyVehicles = 0xCFF869CBFA210D82;
constexpr NativeHash groundZ = 0xC906A7DAB05C8D2B;

constexpr std::string_view catalogue =
    "[NATIVES]\n"
    " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
    " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
    " GET_PED_NEARBY_VEHICLES(Ped ped, Any* sizeAndVehs)=0xCFF869CBFA210D82\n"
    " GET_GROUND_Z_FOR_3D_COORD(float x, float y, float z, float* groundZ, BOOL ignoreWater, "
    "BOOL p5)=0xC906A7DAB05C8D2B\n";

// Settings on lines 1 to 4; the sections from line 5.
std::string file(std::string_view sections, std::string_view settings = "") {
  return "[Settings]\nmodactivatekey=F5\ndefaultenabled=true\n" + std::string(settings) + "\n" +
         std::string(sections) + std::string(catalogue);
}

class NativeFaults : public ::testing::Test {
 protected:
  test::ScratchDir dir;

  static void start(const std::string& text) {
    test::writeFile("Corvantide.ini", text);
    sim::registerScript(&scriptMain);
    sim::stepFrame();  // the load, then the first wait
  }
  static std::size_t mark() { return sim::trace().size(); }
  // The list natives invoked since `from` (faulted ones included), in order.
  static std::vector<NativeHash> listCalls(std::size_t from) {
    std::vector<NativeHash> calls;
    for (std::size_t i = from; i < sim::trace().size(); ++i) {
      const auto& op = sim::trace()[i];
      if (op.kind == OpKind::nativeCall && !fixedNativeName(op.value).size())
        calls.push_back(op.value);
    }
    return calls;
  }
  // The subtitles about faults since `from`.
  static std::vector<std::string> subtitles(std::size_t from) {
    std::vector<std::string> texts;
    const auto& ops = sim::trace();
    for (std::size_t i = from; i + 1 < ops.size(); ++i)
      if (ops[i].kind == OpKind::nativeInit &&
          ops[i].value == addTextComponentSubstringPlayerName.hash &&
          ops[i + 1].text.starts_with("Corvantide stopped"))
        texts.push_back(ops[i + 1].text);
    return texts;
  }
  static std::size_t faultedCalls(std::size_t from) {
    std::size_t count = 0;
    for (std::size_t i = from; i < sim::trace().size(); ++i) count += sim::trace()[i].faulted;
    return count;
  }
  static std::string log() { return test::readFile("Corvantide.log"); }
  // The log's lines after the load's own (the fault lines), as written.
  static std::string faultLines(std::size_t loadLogSize) { return log().substr(loadLogSize); }
  static void holdAndRelease(Button button, std::uint32_t ms) {
    sim::controls().padPressed[controlId(button)] = true;
    sim::runFor(ms);
    sim::controls().padPressed[controlId(button)] = false;
    sim::stepFrame();
  }
};

// One table: the same faulting line in the loop list and in a hold level's list. The list stops
// at the fault (the calls before it made, the rest dropped), the line is in the log at once, a
// subtitle names it, later runs skip it, the frame goes on with the other lists, a reload brings
// the line back.
TEST_F(NativeFaults, AFaultingLineIsStoppedLoggedAndSetAsideUntilTheNextLoad) {
  struct Case {
    const char* name;
    const char* sections;
    std::size_t line;  // of the faulting call
    bool loop;
  };
  const Case cases[] = {
      {"loop list",
       "[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\nGET_PED_NEARBY_VEHICLES(ped, "
       "5)\nINVALIDATE_IDLE_CAM()\n",
       7, true},
      {"hold level B2",
       "[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n[HASH_ONCE_B2]\nCLEAR_PED_TASKS(ped)\n"
       "GET_PED_NEARBY_VEHICLES(ped, 5)\nINVALIDATE_IDLE_CAM()\n",
       9, false},
  };
  const std::string expectedLine =
      "GET_PED_NEARBY_VEHICLES faulted inside the game (writing at address 0x5): the plugin "
      "stopped this call and sets the line aside until the file is loaded again\n"
      "    argument 2 \"5\" is no address; write &5\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::startFresh();
    start(file(c.sections));
    const auto loadLog = log();
    const auto prepared = preparedList(c.loop ? loopListId : onceListId(Button::B, 2)).arguments;
    const auto settingsBefore = settings;
    auto from = mark();
    if (c.loop)
      sim::stepFrame();
    else
      holdAndRelease(Button::B, 2100);
    const auto atFault = listCalls(from);
    // The run that faulted: the calls before the fault, the faulting call, nothing after it; in
    // the hold's frame the loop list still runs after it.
    const std::vector<NativeHash> faultRun{clearPedTasks, nearbyVehicles};
    ASSERT_GE(atFault.size(), 2u);
    EXPECT_TRUE(std::search(atFault.begin(), atFault.end(), faultRun.begin(), faultRun.end()) !=
                atFault.end());
    EXPECT_EQ(faultedCalls(from), 1u);
    if (!c.loop) {
      EXPECT_EQ(atFault.back(), idleCam) << "the frame goes on with the loop list";
    }
    EXPECT_EQ(faultLines(loadLog.size()),
              "Corvantide.ini:" + std::to_string(c.line) + ":1: error: " + expectedLine);
    EXPECT_EQ(subtitles(from),
              std::vector<std::string>{"Corvantide stopped a fault in GET_PED_NEARBY_VEHICLES "
                                       "(Corvantide.ini line " +
                                       std::to_string(c.line) + "); Corvantide.log says more"});
    EXPECT_EQ(faultsThisLoad(), 1u);
    // The plugin stays sound: the prepared arguments, the settings, the switch.
    const auto& now = preparedList(c.loop ? loopListId : onceListId(Button::B, 2)).arguments;
    EXPECT_TRUE(std::equal(now.begin(), now.end(), prepared.begin(), prepared.end(),
                           [](const PreparedArgument& a, const PreparedArgument& b) {
                             return a.source == b.source && a.cell == b.cell && a.value == b.value;
                           }));
    EXPECT_EQ(settings.modActivateKey, settingsBefore.modActivateKey);
    EXPECT_TRUE(scriptSwitchedOn());

    // Later runs skip the line: no fault, no subtitle, the calls after it made.
    from = mark();
    if (c.loop)
      sim::stepFrame();
    else
      holdAndRelease(Button::B, 2100);
    const auto later = listCalls(from);
    EXPECT_EQ(std::count(later.begin(), later.end(), nearbyVehicles), 0);
    EXPECT_EQ(std::count(later.begin(), later.end(), clearPedTasks), 1);
    EXPECT_EQ(faultedCalls(from), 0u);
    EXPECT_TRUE(subtitles(from).empty());
    EXPECT_EQ(faultLines(loadLog.size()).size(),
              ("Corvantide.ini:" + std::to_string(c.line) + ":1: error: " + expectedLine).size());

    // A reload (off and on) brings the line back, and it faults again.
    from = mark();
    sim::controls().keysDown[keyF5] = true;
    sim::stepFrame();
    sim::controls().keysDown[keyF5] = false;
    sim::runFor(1100);
    sim::controls().keysDown[keyF5] = true;
    sim::stepFrame();
    sim::controls().keysDown[keyF5] = false;
    sim::runFor(1100);
    ASSERT_TRUE(scriptSwitchedOn());
    if (!c.loop) holdAndRelease(Button::B, 2100);
    sim::stepFrame();
    EXPECT_EQ(faultedCalls(from), 1u);
    EXPECT_EQ(faultsThisLoad(), 1u);
    EXPECT_NE(log().find(expectedLine), std::string::npos);
  }
}

// The plugin's own natives: the context fetch, a pad poll and a subtitle. A fault there ends the
// frame's work; the next frame starts normally; a subtitle says so once per native and load (not
// for a subtitle's own natives, whose subtitle would fault again).
TEST_F(NativeFaults, AFaultInTheOwnNativesEndsThatFramesWork) {
  struct Case {
    const char* name;
    FixedNative native;
    bool subtitle;
  };
  const Case cases[] = {
      {"context fetch", playerPedId, true},
      {"pad poll", isControlPressed, true},
      {"subtitle", addTextComponentSubstringPlayerName, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::startFresh();
    start(file("[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\nINVALIDATE_IDLE_CAM()\n", "shownotices=true"));
    const auto loadLog = log();
    int faultsLeft = 2;  // the native faults the next two times it is called
    sim::controls().nativeFault =
        [&](std::uint64_t hash,
            const std::vector<std::uint64_t>&) -> std::optional<host::NativeFault> {
      if (hash != c.native.hash || faultsLeft == 0) return std::nullopt;
      --faultsLeft;
      return host::NativeFault{host::FaultKind::integerDivideByZero};
    };
    auto from = mark();
    if (c.subtitle) {
      sim::stepFrame();
      EXPECT_TRUE(listCalls(from).empty()) << "the frame's work ended at the fault";
      EXPECT_EQ(subtitles(from), std::vector<std::string>{"Corvantide stopped a fault in " +
                                                          std::string(c.native.name) +
                                                          " (a call of its own); Corvantide.log "
                                                          "says more"});
      sim::stepFrame();  // faults again: logged again, no second subtitle
      EXPECT_TRUE(subtitles(from).size() == 1);
    } else {
      // A subtitle: the switch-off's "Mod Disabled" faults; the switch goes off all the same.
      sim::controls().keysDown[keyF5] = true;
      sim::stepFrame();
      sim::controls().keysDown[keyF5] = false;
      EXPECT_EQ(faultsLeft, 1);
      EXPECT_TRUE(listCalls(from).empty()) << "the frame's work ended at the fault";
      sim::runFor(1100);
      EXPECT_FALSE(scriptSwitchedOn());
      sim::controls().keysDown[keyF5] = true;
      sim::stepFrame();  // "Mod Enabled" faults too
      sim::controls().keysDown[keyF5] = false;
      sim::runFor(1100);
      EXPECT_TRUE(scriptSwitchedOn());
    }
    EXPECT_EQ(faultsLeft, 0);
    from = mark();
    sim::stepFrame();
    EXPECT_EQ(listCalls(from), (std::vector<NativeHash>{clearPedTasks, idleCam}))
        << "the next frame runs normally";
    const auto lines = c.subtitle ? faultLines(loadLog.size()) : log();
    const auto line = "Corvantide.ini: error: " + std::string(c.native.name) +
                      ", a call the plugin makes on its own, faulted inside the game (an integer "
                      "division by zero): the plugin stopped this call and ends this frame's "
                      "work there\n";
    if (c.subtitle)
      EXPECT_EQ(lines, line + line);
    else
      EXPECT_NE(lines.find(line), std::string::npos) << lines;  // the reload's log has the second
  }
}

// Ten fault lines a load; after them one line counts the rest, rewritten in place; the log stays
// within its 64 KB, its load part cut to leave the room, and a reload starts the count afresh.
TEST_F(NativeFaults, TheLogShowsTenFaultsAndCountsTheRestWithinItsLimit) {
  std::string sections = "[HASH_LOOP]\n";
  for (int i = 0; i < 13; ++i)
    sections += "GET_PED_NEARBY_VEHICLES(ped, " + std::to_string(i + 1) + ")\n";
  // And enough lines set aside, ten of a kind in each list, that the load's own log reaches its
  // limit.
  for (const char button : std::string_view("BYXA")) {
    for (int level = 1; level <= maxLevel; ++level) {
      sections += "[HASH_ONCE_" + std::string(1, button) + std::to_string(level) + "]\n";
      for (int i = 0; i < 10; ++i) sections += "NOT_A_NATIVE_" + std::string(90, 'X') + "()\n";
    }
  }
  start(file(sections));
  const auto loadLog = log();
  EXPECT_NE(loadLog.find("the log stops here, at its limit of 64 KB"), std::string::npos);
  sim::runFor(14 * 16);  // one fault a frame: each run stops at the next line
  EXPECT_EQ(faultsThisLoad(), 13u);
  EXPECT_EQ(faultLinesThisLoad(), 10u);
  const auto text = log();
  EXPECT_LE(text.size(), loadLogLimit);
  const auto added = text.substr(loadLog.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 10 * 2 + 1) << added;
  EXPECT_NE(added.find("Corvantide.ini:15:1: error: GET_PED_NEARBY_VEHICLES faulted"),
            std::string::npos);
  EXPECT_TRUE(added.ends_with("Corvantide.ini: note: and 3 more faults after these (not shown)\n"))
      << added;
}

// writelog=false: no log, and the subtitle does not point to one.
TEST_F(NativeFaults, WithoutTheLogTheSubtitleSaysNoMore) {
  start(file("[HASH_LOOP]\nGET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, 0, false, false)\n",
             "writelog=false"));
  const auto from = mark();
  sim::stepFrame();
  EXPECT_EQ(listCalls(from), std::vector<NativeHash>{groundZ});
  EXPECT_EQ(subtitles(from), std::vector<std::string>{"Corvantide stopped a fault in "
                                                      "GET_GROUND_Z_FOR_3D_COORD (Corvantide.ini "
                                                      "line 6)"});
  EXPECT_FALSE(std::filesystem::exists("Corvantide.log"));
}

// An "&" argument is the plugin's own place: no fault is modelled, nothing is set aside.
TEST_F(NativeFaults, OutArgumentsAndTextsAreNoFault) {
  start(
      file("[HASH_LOOP]\nGET_PED_NEARBY_VEHICLES(ped, &5)\n"
           "GET_GROUND_Z_FOR_3D_COORD(0.0, 0.0, 100.0, &, false, false)\n"));
  const auto from = mark();
  sim::runFor(3 * 16);
  EXPECT_EQ(faultedCalls(from), 0u);
  EXPECT_EQ(listCalls(from).size(), 6u);
  EXPECT_EQ(faultsThisLoad(), 0u);
}

// A stack overflow is not stopped: the plugin writes its line, and the binding passes it on.
TEST_F(NativeFaults, AStackOverflowIsToldAsNotStopped) {
  start(file("[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n"));
  const auto loadLog = log();
  nativeInFlight = reinterpret_cast<std::uintptr_t>(&preparedList(loopListId).calls[0]);
  host::nativeFaulted(host::NativeFault{host::FaultKind::stackOverflow});
  EXPECT_EQ(faultLines(loadLog.size()),
            "Corvantide.ini:6:1: error: CLEAR_PED_TASKS faulted inside the game (a stack "
            "overflow): the plugin cannot stop this fault, and the game may end here\n");
}

}  // namespace
}  // namespace corvantide
