// The main of the test programs that run the plugin in the simulated host. Every test starts
// from a fresh host (time 0, nothing pressed, empty trace) and a plugin in the state of a freshly
// loaded DLL, whatever the tests before it left behind.
#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace {

class FreshPluginForEachTest : public ::testing::EmptyTestEventListener {
  // Called before the test's fixture is made, so a fixture's SetUp builds on the fresh state.
  void OnTestStart(const ::testing::TestInfo&) override { corvantide::test::startFresh(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPluginForEachTest);
  return RUN_ALL_TESTS();
}
