#pragma once
// What every fuzz target shares: a scratch working folder and the report of a broken invariant.
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace corvantide::fuzz {

// Runs one input with a scratch folder as the working folder (the plugin's file is relative to
// it) and goes back afterwards, so the fuzzer's own relative paths keep their meaning. The folder
// is made at the first input and removed when the fuzzer exits normally. Run the fuzzer with an
// absolute -artifact_prefix: a crash is saved while the scratch folder is the working folder.
//
// The folder is in memory (tmpfs, /dev/shm) where the system has one: on a disk's file system a
// file cut short or truncated and written again is flushed when it is closed, and each input does
// that (the fuzz file, Corvantide.log), so inputs waited milliseconds for the disk each. The
// tests that are about files keep using real disk folders (tests/support/scratch_dir.h).
class InScratchFolder {
 public:
  InScratchFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder());
  }
  ~InScratchFolder() { std::filesystem::current_path(previous_); }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  static std::filesystem::path parent() {
    struct statfs info {};
    if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
      return "/dev/shm";
    return std::filesystem::temp_directory_path();
  }

  static const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
      std::string name = (parent() / "corvantide-fuzz.XXXXXX").string();
      if (::mkdtemp(name.data()) == nullptr) {
        std::perror("corvantide-fuzz: mkdtemp");
        std::abort();
      }
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
      });
      return std::filesystem::path(name);
    }();
    return made;
  }

  std::filesystem::path previous_;
};

// A broken invariant is a crash for the fuzzer: it saves the input and stops.
inline void reportProblem(const std::optional<std::string>& problem) {
  if (!problem) return;
  std::fprintf(stderr, "corvantide-fuzz: %s\n", problem->c_str());
  std::abort();
}

}  // namespace corvantide::fuzz
