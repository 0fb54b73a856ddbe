#pragma once
// Test helpers: a scratch working folder per test, file helpers, and compact views of the trace.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_host.h"
#include "runtime/plugin_state.h"

namespace corvantide::test {

// Makes a fresh empty folder, makes it the working folder, and on destruction goes back and
// removes it. (Every test starts with a fresh host and plugin state: see test_main.cpp.)
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Resets the simulated host and the plugin's process-wide state: what every test starts with
// (test_main.cpp), for a test that plays several cases in one body.
void startFresh();
using corvantide::resetPluginState;  // the plugin's state only

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// One native-side operation as (kind, value), for comparing whole call sequences.
struct NativeOp {
  sim::OpKind kind;
  std::uint64_t value;
  bool operator==(const NativeOp&) const = default;
};
NativeOp init(std::uint64_t hash);
NativeOp push(std::uint64_t value);
NativeOp call(std::uint64_t hash);
// The nativeInit / nativePush64 / nativeCall operations of the trace, in order.
std::vector<NativeOp> nativeOps();
// The same, without the three player-context queries before each call.
std::vector<NativeOp> nativeOpsWithoutContext();
std::ostream& operator<<(std::ostream& out, const NativeOp& op);

// Runs `body` in a child process that cannot write where root could (uid nobody when run as
// root); returns the child's exit status (0 when body returned true).
int runUnprivileged(const std::function<bool()>& body);

}  // namespace corvantide::test
