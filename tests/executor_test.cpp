/*
 * Runs call lists against a simulated host and compares the operations it records with the
 * expected ones. A test fills loopList or a once list, calls prepareCallLists, starts a run, and
 * then reads the trace. Preparation converts the arguments ahead of time, so it must come after
 * the lists are filled and before the run. In the trace each usable call is a fetch of the player
 * context followed by an init, one push for each argument, and the call itself. The last test lets
 * loadConfiguration do the filling and preparing.
 */
#include "exec/executor.h"

#include <gtest/gtest.h>

#include "runtime/loader.h"
#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using test::call;
using test::init;
using test::push;
using Ops = std::vector<test::NativeOp>;

// These hashes repeat those in the catalogue text of SetUp and must be changed together with them.
constexpr NativeHash clearPedTasks = 0xE1EF3C1216AFF2CD;
constexpr NativeHash invalidateIdleCam = 0xF4F2C0D4EE209E20;
constexpr NativeHash driveWander = 0x480142959D337D00;
constexpr NativeHash advanceClock = 0xC8CA9670B9D83B3B;
constexpr NativeHash setText = 0x77;
// SetUp gives these values to the simulator, and the tests expect them back in pushes. They
// differ, so a swapped context value shows.
constexpr std::uint32_t ped = 0x100, player = 0x1, vehicle = 0x200;

class Executor : public ::testing::Test {
 protected:
  // Runs after the fixture's members are built, so the scratch folder is in place before the
  // catalogue is read.
  void SetUp() override {
    // The signatures cover one parameter, none, four of mixed kinds, three ints, and a text with
    // an entity and a flag. The parameter kinds decide how each argument is converted, and their
    // number decides whether a call is usable.
    readNativeCatalogue(
        " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
        " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
        " TASK_VEHICLE_DRIVE_WANDER(Ped ped, Vehicle vehicle, float speed, int drivingStyle)="
        "0x480142959D337D00\n"
        " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n"
        " SET_TEXT(const char* text, Entity entity, BOOL flag)=0x77\n");
    sim::controls().ped = ped;
    sim::controls().player = player;
    sim::controls().vehicle = vehicle;
  }
  // The context fetch as its description says it, with this fixture's ped.
  static Ops context() {
    Ops ops;
    // Built from the description itself, so the tests that use this follow a change to the
    // sequence. The first test below is the one that fixes the sequence.
    for (const auto& step : playerContextFetch) {
      switch (step.kind) {
        case ContextStepKind::init: ops.push_back(init(step.hash)); break;
        case ContextStepKind::pushPed: ops.push_back(push(ped)); break;
        case ContextStepKind::pushZero: ops.push_back(push(0)); break;
        case ContextStepKind::call: ops.push_back(call(step.hash)); break;
      }
    }
    return ops;
  }
  // Joins the pieces in the order given; for several calls, context() has to appear again before
  // each of them.
  static Ops concat(std::initializer_list<Ops> parts) {
    Ops all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  test::ScratchDir dir;
};

TEST_F(Executor, TheContextFetchIsPlayerThenPedThenTheVehicleOfThatPed) {
  // The description the executor, the simulator and the tests read, as the game expects it.
  EXPECT_EQ(context(), (Ops{init(playerId.hash), call(playerId.hash), init(playerPedId.hash),
                            call(playerPedId.hash), init(getVehiclePedIsIn.hash), push(ped),
                            push(0), call(getVehiclePedIsIn.hash)}));
  // Steps 1, 3 and 7 are the call steps of the eight, and the answer is recorded on the call that
  // yields it.
  EXPECT_EQ(playerContextFetch[1].answer, SlotSource::player);
  EXPECT_EQ(playerContextFetch[3].answer, SlotSource::ped);
  EXPECT_EQ(playerContextFetch[7].answer, SlotSource::vehicle);
}

TEST_F(Executor, ClearPedTasksMakesTheElevenOperationSequence) {
  loopList.push_back({clearPedTasks, {"ped"}});
  prepareCallLists();
  EXPECT_FALSE(runLoopList().failure);
  EXPECT_EQ(test::nativeOps(),
            concat({context(), {init(clearPedTasks), push(ped), call(clearPedTasks)}}));
  // Eight operations for the context, then init, one push and the call: 8 + 3 = 11.
  EXPECT_EQ(test::nativeOps().size(), 11u);
}

TEST_F(Executor, NoParameterCallPushesNothing) {
  loopList.push_back({invalidateIdleCam, {}});
  prepareCallLists();
  EXPECT_FALSE(runLoopList().failure);
  EXPECT_EQ(test::nativeOps(),
            concat({context(), {init(invalidateIdleCam), call(invalidateIdleCam)}}));
}

TEST_F(Executor, ArgumentsAreConvertedByParameterKind) {
  // "x" and "y" stand where a Ped and a Vehicle are wanted, so their text is ignored and the
  // context is pushed. "100" is for a float and is pushed as its bit pattern, while "524800" is
  // for an int and is pushed as the number.
  onceList(Button::B, 2).push_back({driveWander, {"x", "y", "100", "524800"}});
  onceList(Button::B, 2).push_back({advanceClock, {"12", "0", "0"}});
  prepareCallLists();
  EXPECT_FALSE(runOnceList(Button::B, 2).failure);
  EXPECT_EQ(test::nativeOps(),
            concat({context(),
                    {init(driveWander), push(ped), push(vehicle), push(0x42C80000), push(524800),
                     call(driveWander)},
                    context(),
                    {init(advanceClock), push(12), push(0), push(0), call(advanceClock)}}));
}

TEST_F(Executor, ContextIsFetchedAgainForEveryCall) {
  loopList.push_back({clearPedTasks, {"ped"}});
  loopList.push_back({clearPedTasks, {"ped"}});
  prepareCallLists();
  EXPECT_FALSE(runLoopList().failure);
  const auto ops = test::nativeOps();
  // Each context fetch has exactly one init of this hash, so counting them counts the fetches.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), init(playerPedId.hash)), 2);
}

TEST_F(Executor, UnusableCallsAreSkippedWithoutAnyHostCall) {
  loopList.push_back({0x1234, {}});                            // not in the catalogue
  loopList.push_back({driveWander, {"ped", "vehicle", "1"}});  // three for four
  loopList.push_back({driveWander, {"ped", "vehicle", "1", "2", "3"}});
  loopList.push_back({invalidateIdleCam, {""}});  // "( )": one empty argument
  prepareCallLists();
  // A skipped call is not a failure, and the list goes on past it.
  EXPECT_FALSE(runLoopList().failure);
  // Not even the context is fetched for a skipped call.
  EXPECT_TRUE(test::nativeOps().empty());
  // The four unusable calls are still in the list ahead of this one, so it also shows that they do
  // not hold up a later call.
  loopList.push_back({clearPedTasks, {"ped"}});
  prepareCallLists();
  EXPECT_FALSE(runLoopList().failure);
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(clearPedTasks), push(ped), call(clearPedTasks)}));
}

// The failing call still fetches its context, begins with its init and pushes the 12 before "noon"
// stops it; its own call operation is never made, and the third call is not reached.
TEST_F(Executor, ConversionErrorBeginsTheCallAndDropsTheRestOfTheList) {
  loopList.push_back({invalidateIdleCam, {}});
  loopList.push_back({advanceClock, {"12", "noon", "0"}});
  loopList.push_back({clearPedTasks, {"ped"}});
  prepareCallLists();
  const auto outcome = runLoopList();
  // Only the completed first call counts. The indexes below start at 0, so 1 and 1 mean the second
  // call and its second argument.
  EXPECT_EQ(outcome.callsInvoked, 1u);
  const auto& failure = outcome.failure;
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->callIndex, 1u);
  EXPECT_EQ(failure->argumentIndex, 1u);
  EXPECT_STREQ(failure->error.what(), "invalid stoi argument");
  EXPECT_EQ(test::nativeOps(), concat({context(),
                                       {init(invalidateIdleCam), call(invalidateIdleCam)},
                                       context(),
                                       {init(advanceClock), push(12)}}));
  // The next run starts afresh from the first call.
  sim::clearTrace();
  EXPECT_TRUE(runLoopList().failure);
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(invalidateIdleCam), call(invalidateIdleCam), init(advanceClock), push(12)}));
}

TEST_F(Executor, OnceListLevelsOutsideOneToTenRunNothing) {
  // Every list holds a call, so a level that strayed into a neighbouring list would leave
  // operations in the trace.
  for (auto& lists : onceLists)
    for (auto& list : lists) list.push_back({clearPedTasks, {"ped"}});
  prepareCallLists();
  for (const int level : {0, 11, -1, 1000}) {
    EXPECT_FALSE(runOnceList(Button::A, level).failure);
    EXPECT_TRUE(sim::trace().empty()) << level;
  }
}

TEST_F(Executor, OnceListRunsTheListOfItsButtonAndLevel) {
  onceList(Button::B, 3).push_back({clearPedTasks, {"ped"}});
  onceList(Button::A, 10).push_back({invalidateIdleCam, {}});
  prepareCallLists();
  EXPECT_FALSE(runOnceList(Button::B, 3).failure);
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(clearPedTasks), push(ped), call(clearPedTasks)}));
  sim::clearTrace();
  EXPECT_FALSE(runOnceList(Button::A, 10).failure);
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(invalidateIdleCam), call(invalidateIdleCam)}));
  sim::clearTrace();
  // Y3 was left empty while B3 holds a call, so a mix-up of buttons would show; an empty list does
  // not fetch the context either.
  EXPECT_FALSE(runOnceList(Button::Y, 3).failure);
  EXPECT_TRUE(sim::trace().empty());
}

// The text a pushed slot points at.
std::string textAt(std::uint64_t slot) {
  // Reads the slot as an address and copies the text up to its NUL. The address must still be
  // valid, so call this before the next preparation.
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(slot));
}

TEST_F(Executor, TextArgumentsPushCopiesThatLastUntilTheNextPreparation) {
  loopList.push_back({setText, {"RADIO_01_CLASS_ROCK", "vehicle", "TRUE"}});
  loopList.push_back({setText, {"", "7", "0"}});
  prepareCallLists();
  std::vector<std::uint64_t> firstRun;
  for (int run = 0; run < 2; ++run) {
    // Cleared for each run, so that the fixed indexes below count from the start of this run.
    sim::clearTrace();
    EXPECT_FALSE(runLoopList().failure);
    const auto ops = test::nativeOpsWithoutContext();
    // Two calls of five operations each: init, three pushes and the call. The text pushes are
    // therefore at 1 and 6.
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(ops[2], push(vehicle));
    EXPECT_EQ(ops[3], push(1));
    EXPECT_EQ(ops[7], push(7));
    EXPECT_EQ(textAt(ops[1].value), "RADIO_01_CLASS_ROCK");
    EXPECT_EQ(textAt(ops[6].value), "");
    // A copy, not the stored text; and the same copy every frame.
    EXPECT_NE(ops[1].value, reinterpret_cast<std::uintptr_t>(loopList[0].args[0].c_str()));
    // The first run notes both addresses and the second must push the same ones, so a run makes no
    // new copies.
    if (run == 0)
      firstRun = {ops[1].value, ops[6].value};
    else
      EXPECT_EQ(firstRun, (std::vector<std::uint64_t>{ops[1].value, ops[6].value}));
  }
  // The stored argument still holds its text after both runs.
  EXPECT_EQ(loopList[0].args[0], "RADIO_01_CLASS_ROCK");
}

TEST_F(Executor, ManyTextCopiesKeepTheirAddressesAsMoreAreMade) {
  // Text i goes to level 1 + i % 10, so each of the ten levels gets 30 texts.
  for (int i = 0; i < 300; ++i)  // short texts: kept inside their strings, where a move shows
    onceList(Button::X, 1 + i % 10).push_back({setText, {"t" + std::to_string(i), "1", "1"}});
  prepareCallLists();
  for (int level = 1; level <= maxLevel; ++level)
    EXPECT_FALSE(runOnceList(Button::X, level).failure);
  // Counts the texts across all ten runs, as the trace is not cleared between them, and gives the
  // number expected next. For texts = 31 it is 31 / 30 + 10 * (31 % 30) = 11, and "t11" is indeed
  // the second text of level 2.
  std::size_t texts = 0;
  for (const auto& op : sim::trace())
    if (op.kind == sim::OpKind::nativePush64 && op.hasText) {
      // Level by level: level L holds the texts L-1, L+9, L+19, ...
      EXPECT_EQ(textAt(op.value), "t" + std::to_string(texts / 30 + 10 * (texts % 30)));
      ++texts;
    }
  EXPECT_EQ(texts, 300u);
}

// Entity keywords and Ped/Player/Vehicle parameters take the context fetched just before their
// own call, not one fixed at preparation.
TEST_F(Executor, ContextArgumentsTakeTheContextOfTheirCall) {
  loopList.push_back({setText, {"a", "player", "0"}});
  loopList.push_back({driveWander, {"1", "2", "3", "4"}});
  prepareCallLists();
  // Changed after preparation on purpose: had preparation stored the context, the run would push
  // the values from SetUp.
  sim::controls().player = 0x55;
  sim::controls().ped = 0x66;
  sim::controls().vehicle = 0x77;
  EXPECT_FALSE(runLoopList().failure);
  const auto ops = test::nativeOpsWithoutContext();
  // Five operations for the first call and six for the second, whose init is at 5 and whose ped
  // and vehicle follow at 6 and 7. The "1" and "2" written in their places are ignored.
  ASSERT_EQ(ops.size(), 11u);
  EXPECT_EQ(ops[2], push(0x55));
  EXPECT_EQ(ops[6], push(0x66));
  EXPECT_EQ(ops[7], push(0x77));
}

// Preparation records what a run will do: skipped calls, and the argument a call stops at with
// its error; a load prepares the lists of the file it read.
TEST_F(Executor, PreparationMarksSkippedCallsAndTheArgumentThatStops) {
  // The first call has an argument too many, the second an entity number one past 32 bits, and the
  // third can be converted in full.
  test::writeFile("Corvantide.ini",
                  "[HASH_ONCE_Y4]\nINVALIDATE_IDLE_CAM(x)\nSET_TEXT(t, 4294967296, 1)\n"
                  "ADVANCE_CLOCK_TIME_TO(1, 2, 1e3)\n[N]\n INVALIDATE_IDLE_CAM()=0xF4\n"
                  " SET_TEXT(const char* text, Entity entity, BOOL flag)=0x77\n"
                  " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8\n");
  loadConfiguration();
  // No prepareCallLists here: the load has to leave the list prepared.
  const auto& list = preparedList(onceListId(Button::Y, 4));
  ASSERT_EQ(list.calls.size(), 3u);
  EXPECT_TRUE(list.calls[0].skipped);
  EXPECT_FALSE(list.calls[1].skipped);
  EXPECT_TRUE(list.calls[1].stops);
  // One push, the text "t", comes before the argument that stops the call, so pushCount is also
  // the index of that argument.
  EXPECT_EQ(list.calls[1].pushCount, 1u);
  EXPECT_STREQ(list.calls[1].error.what(), "stoul argument out of range");
  EXPECT_FALSE(list.calls[2].stops);  // prepared too, though a run never gets there
  EXPECT_EQ(list.calls[2].pushCount, 3u);
  // The arguments of all calls of a list share one array, and each call's part begins at
  // firstArgument; + 2 is its third argument, "1e3".
  EXPECT_EQ(list.arguments[list.calls[2].firstArgument + 2].value, 1u);  // an int reads "1"
  const auto outcome = runOnceList(Button::Y, 4);
  // The skipped call is not counted as invoked, yet it keeps its place, so the failure below has
  // call index 1.
  EXPECT_EQ(outcome.callsInvoked, 0u);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->callIndex, 1u);
  EXPECT_EQ(outcome.failure->argumentIndex, 1u);
  EXPECT_TRUE(preparedList(loopListId).calls.empty());
  // Emptying the configuration must drop the prepared lists as well, or a later run would still
  // make the old calls.
  emptyConfiguration();
  EXPECT_TRUE(preparedList(onceListId(Button::Y, 4)).calls.empty());
}

}  // namespace
}  // namespace corvantide
