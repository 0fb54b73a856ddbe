#pragma once
// What the benchmark programs share: a scratch working folder, and a main that runs the
// registered benchmarks and then prints each comparison as a ratio of two figures measured in the
// same run (absolute times drift on shared machines; ratios of interleaved runs drift much less).
#include <filesystem>
#include <string>
#include <vector>

namespace corvantide::bench {

// Makes a fresh folder under the temporary folder and makes it the working folder; on
// destruction goes back and removes it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// One comparison: the median time of `subject` over the median time of `reference`.
// A budget of 0 means the ratio is reported without a budget.
struct Ratio {
  std::string label;
  std::string subject;    // benchmark name as registered, e.g. "load/loadConfiguration"
  std::string reference;  // the same for the figure it is compared with
  double budget = 0;
  double divisor = 1;     // the ratio is divided by this (e.g. by 100 to compare sizes per line)
  bool realTime = false;  // compare real (or manual) times instead of CPU times
};

// A user counter to report once per benchmark (its median over the repetitions).
struct CounterReport {
  std::string label;
  std::string benchmark;
  std::string counter;
  double budget = -1;  // the counter must not exceed it; negative: no budget
};

// Runs the benchmarks selected on the command line and prints the ratio table: the ratio of the
// median CPU times (real times where the ratio says so), and beside it the ratio of the fastest
// repetitions. Returns the process exit code: 0, also when a budget is missed
// (the table says so), 1 on bad arguments.
int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios,
                 const std::vector<CounterReport>& counters = {});

}  // namespace corvantide::bench
