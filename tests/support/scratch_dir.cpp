/*
 * Gives tests a working folder of their own, byte-exact file access, a reduced view of the
 * simulated host's trace and a way to run code without root's rights. The working folder belongs
 * to the whole process, and each scratch folder goes back to the one it found, so nested ones must
 * end in reverse order of their making. The trace helpers build on each other: one picks the
 * native operations, the other drops the context fetches from that result.
 */
#include "tests/support/scratch_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include "exec/executor.h"
#include "host/fixed_natives.h"

namespace corvantide::test {

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            ("corvantide-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    // False means the name is already taken, so another number is drawn rather than sharing a
    // folder; other errors throw.
    if (std::filesystem::create_directory(path_)) break;
  }
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overloads keep the destructor from throwing, and the folder is left before it
  // is removed.
  std::filesystem::current_path(previous_, ignored);
  // A test may have taken away the folder's write permission, which would stop remove_all from
  // emptying it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void startFresh() {
  sim::useMemoryFiles(false);  // the tests use real files unless one asks for the table
  sim::resetHost();
  resetPluginState();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;  // whole-buffer copy: fast for the multi-megabyte test files too
  // A file that cannot be opened reads as an empty string, just like an empty file.
  if (in) bytes << in.rdbuf();
  return std::move(bytes).str();
}

NativeOp init(std::uint64_t hash) { return {sim::OpKind::nativeInit, hash}; }
NativeOp push(std::uint64_t value) { return {sim::OpKind::nativePush64, value}; }
NativeOp call(std::uint64_t hash) { return {sim::OpKind::nativeCall, hash}; }

std::vector<NativeOp> nativeOps() {
  std::vector<NativeOp> ops;
  for (const auto& op : sim::trace())
    if (op.kind == sim::OpKind::nativeInit || op.kind == sim::OpKind::nativePush64 ||
        op.kind == sim::OpKind::nativeCall)
      ops.push_back({op.kind, op.value});
  return ops;
}

std::vector<NativeOp> nativeOpsWithoutContext() {
  const auto all = nativeOps();
  std::vector<NativeOp> ops;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == init(playerContextFetch.front().hash)) {
      // One less than the fetch's length, because the loop's own ++i takes the last step. Only the
      // first hash is compared; the operations after it are skipped unseen.
      i += playerContextFetch.size() - 1;  // the whole fetch
      continue;
    }
    ops.push_back(all[i]);
  }
  return ops;
}

std::ostream& operator<<(std::ostream& out, const NativeOp& op) {
  const char* kind = op.kind == sim::OpKind::nativeInit     ? "init"
                     : op.kind == sim::OpKind::nativePush64 ? "push"
                                                            : "call";
  return out << kind << "(0x" << std::hex << std::uppercase << op.value << std::dec << ")";
}

int runUnprivileged(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once setuid has given up root, setgid would be refused. Status 3 keeps
    // this failure apart from the body's 0 and 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, as in a shell: signal 11 gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace corvantide::test
