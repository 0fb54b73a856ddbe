#include "exec/executor.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace corvantide {
namespace {

using test::call;
using test::init;
using test::push;
using Ops = std::vector<test::NativeOp>;

constexpr NativeHash clearPedTasks = 0xE1EF3C1216AFF2CD;
constexpr NativeHash invalidateIdleCam = 0xF4F2C0D4EE209E20;
constexpr NativeHash driveWander = 0x480142959D337D00;
constexpr NativeHash advanceClock = 0xC8CA9670B9D83B3B;
constexpr std::uint32_t ped = 0x100, player = 0x1, vehicle = 0x200;

class Executor : public ::testing::Test {
 protected:
  void SetUp() override {
    readNativeCatalogue(
        " CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n"
        " INVALIDATE_IDLE_CAM()=0xF4F2C0D4EE209E20\n"
        " TASK_VEHICLE_DRIVE_WANDER(Ped ped, Vehicle vehicle, float speed, int drivingStyle)="
        "0x480142959D337D00\n"
        " ADVANCE_CLOCK_TIME_TO(int hour, int minute, int second)=0xC8CA9670B9D83B3B\n");
    sim::controls().ped = ped;
    sim::controls().player = player;
    sim::controls().vehicle = vehicle;
  }
  static Ops context() {
    return {init(playerId.hash),
            call(playerId.hash),
            init(playerPedId.hash),
            call(playerPedId.hash),
            init(getVehiclePedIsIn.hash),
            push(ped),
            push(0),
            call(getVehiclePedIsIn.hash)};
  }
  static Ops concat(std::initializer_list<Ops> parts) {
    Ops all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  test::ScratchDir dir;
};

TEST_F(Executor, ClearPedTasksMakesTheElevenOperationSequence) {
  loopList.push_back({clearPedTasks, {"ped"}});
  EXPECT_FALSE(runLoopList());
  EXPECT_EQ(test::nativeOps(),
            concat({context(), {init(clearPedTasks), push(ped), call(clearPedTasks)}}));
  EXPECT_EQ(test::nativeOps().size(), 11u);
}

TEST_F(Executor, NoParameterCallPushesNothing) {
  loopList.push_back({invalidateIdleCam, {}});
  EXPECT_FALSE(runLoopList());
  EXPECT_EQ(test::nativeOps(),
            concat({context(), {init(invalidateIdleCam), call(invalidateIdleCam)}}));
}

TEST_F(Executor, ArgumentsAreConvertedByParameterKind) {
  onceList(Button::B, 2).push_back({driveWander, {"x", "y", "100", "524800"}});
  onceList(Button::B, 2).push_back({advanceClock, {"12", "0", "0"}});
  EXPECT_FALSE(runOnceList(Button::B, 2));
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
  EXPECT_FALSE(runLoopList());
  const auto ops = test::nativeOps();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), init(playerPedId.hash)), 2);
}

TEST_F(Executor, UnusableCallsAreSkippedWithoutAnyHostCall) {
  loopList.push_back({0x1234, {}});                            // not in the catalogue
  loopList.push_back({driveWander, {"ped", "vehicle", "1"}});  // three for four
  loopList.push_back({driveWander, {"ped", "vehicle", "1", "2", "3"}});
  loopList.push_back({invalidateIdleCam, {""}});  // "( )": one empty argument
  EXPECT_FALSE(runLoopList());
  EXPECT_TRUE(test::nativeOps().empty());
  loopList.push_back({clearPedTasks, {"ped"}});
  EXPECT_FALSE(runLoopList());
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(clearPedTasks), push(ped), call(clearPedTasks)}));
}

TEST_F(Executor, ConversionErrorBeginsTheCallAndDropsTheRestOfTheList) {
  loopList.push_back({invalidateIdleCam, {}});
  loopList.push_back({advanceClock, {"12", "noon", "0"}});
  loopList.push_back({clearPedTasks, {"ped"}});
  const auto failure = runLoopList();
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
  EXPECT_TRUE(runLoopList());
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(invalidateIdleCam), call(invalidateIdleCam), init(advanceClock), push(12)}));
}

TEST_F(Executor, OnceListLevelsOutsideOneToTenRunNothing) {
  for (auto& lists : onceLists)
    for (auto& list : lists) list.push_back({clearPedTasks, {"ped"}});
  for (const int level : {0, 11, -1, 1000}) {
    EXPECT_FALSE(runOnceList(Button::A, level));
    EXPECT_TRUE(sim::trace().empty()) << level;
  }
}

TEST_F(Executor, OnceListRunsTheListOfItsButtonAndLevel) {
  onceList(Button::B, 3).push_back({clearPedTasks, {"ped"}});
  onceList(Button::A, 10).push_back({invalidateIdleCam, {}});
  EXPECT_FALSE(runOnceList(Button::B, 3));
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(clearPedTasks), push(ped), call(clearPedTasks)}));
  sim::clearTrace();
  EXPECT_FALSE(runOnceList(Button::A, 10));
  EXPECT_EQ(test::nativeOpsWithoutContext(),
            (Ops{init(invalidateIdleCam), call(invalidateIdleCam)}));
  sim::clearTrace();
  EXPECT_FALSE(runOnceList(Button::Y, 3));
  EXPECT_TRUE(sim::trace().empty());
}

}  // namespace
}  // namespace corvantide
