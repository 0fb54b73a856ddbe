/*
 * Gives benchmark programs a temporary working folder, runs the registered benchmarks and turns
 * their timings into Markdown tables. The reporter sits between the library and the console: it
 * files each successful run under its benchmark name, then lets the base class print it. Once the
 * runs are done, the tables look up subjects, references and counters by those same names and
 * leave out rows that have no figures.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <system_error>

namespace corvantide::bench {

ScratchFolder::ScratchFolder(const std::string& tag) : previous_(std::filesystem::current_path()) {
  std::random_device random;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            ("corvantide-bench-" + tag + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(random()));
    // create_directory returns false when the folder already exists, so the loop draws another
    // number until the folder is newly made; other failures throw and end the loop.
    if (std::filesystem::create_directory(path_)) break;
  }
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Goes back before removing, since some systems refuse to delete a working folder. The
  // error_code overloads keep a failure from throwing out of the destructor.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {

struct Samples {
  std::vector<double> cpu;   // per-iteration CPU time of each repetition, ns
  std::vector<double> real;  // the same, wall-clock
  std::map<std::string, std::vector<double>> counters;
  double medianCpu = 0, medianReal = 0;  // from the aggregates, when only those are reported
  std::map<std::string, double> medianCounters;
};

double toNs(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kSecond: return value * 1e9;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kMicrosecond: return value * 1e3;
    default: return value;
  }
}

// Works on a copy because sorting reorders it. An even count averages the two middle values: 4, 1,
// 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Leaves out the suffixes the library adds to a printed name, such as /iterations:20 or
// /manual_time, so the key matches the name given at registration.
std::string keyOf(const benchmark::BenchmarkReporter::Run& run) {
  return run.run_name.args.empty() ? run.run_name.function_name
                                   : run.run_name.function_name + "/" + run.run_name.args;
}

// The console output as usual, plus every repetition kept for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes: the output is logged

  std::map<std::string, Samples> samples;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Skipping before the map access means a benchmark with only failed runs gets no entry, so
      // its rows drop out of the tables.
      if (run.error_occurred) continue;
      auto& entry = samples[keyOf(run)];
      if (run.run_type == Run::RT_Iteration) {
        entry.cpu.push_back(toNs(run.GetAdjustedCPUTime(), run.time_unit));
        entry.real.push_back(toNs(run.GetAdjustedRealTime(), run.time_unit));
        for (const auto& [name, counter] : run.counters) entry.counters[name].push_back(counter);
      } else if (run.aggregate_name == "median") {
        entry.medianCpu = toNs(run.GetAdjustedCPUTime(), run.time_unit);
        entry.medianReal = toNs(run.GetAdjustedRealTime(), run.time_unit);
        for (const auto& [name, counter] : run.counters) entry.medianCounters[name] = counter;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median CPU and real time in ns; false if the benchmark did not run.
  // Median and minimum over the repetitions of the CPU (or real) time in ns; false if the
  // benchmark did not run.
  bool figures(const std::string& name, bool realTime, double& medianNs, double& minNs) const {
    const auto found = samples.find(name);
    if (found == samples.end()) return false;
    const auto& s = found->second;
    const auto& values = realTime ? s.real : s.cpu;
    // Without single repetitions the library's own median stands in for both figures.
    medianNs = values.empty() ? (realTime ? s.medianReal : s.medianCpu) : median(values);
    minNs = values.empty() ? medianNs : *std::min_element(values.begin(), values.end());
    // A median of zero counts as no figure, so the caller does not divide by a zero median.
    return medianNs > 0;
  }
  std::size_t repetitions(const std::string& name) const {
    const auto found = samples.find(name);
    return found == samples.end() ? 0 : found->second.cpu.size();
  }
  bool counter(const std::string& name, const std::string& counterName, double& value) const {
    const auto found = samples.find(name);
    if (found == samples.end()) return false;
    if (const auto c = found->second.counters.find(counterName);
        c != found->second.counters.end()) {
      value = median(c->second);
      return true;
    }
    if (const auto c = found->second.medianCounters.find(counterName);
        c != found->second.medianCounters.end()) {
      value = c->second;
      return true;
    }
    return false;
  }
};

std::string formatNs(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.3f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  return text;
}

}  // namespace

int runAndReport(int argc, char** argv, const std::vector<Ratio>& ratios,
                 const std::vector<CounterReport>& counters) {
  // Initialize takes the library's flags out of argv, so what is left after the program name is an
  // unknown argument.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\n| Comparison | Subject (median) | Reference (median) | Ratio of medians |"
      " Ratio of minimums | Budget | Reps |\n|---|---|---|---|---|---|---|\n");
  for (const auto& ratio : ratios) {
    double subject = 0, subjectMin = 0, reference = 0, referenceMin = 0;
    if (!reporter.figures(ratio.subject, ratio.realTime, subject, subjectMin) ||
        !reporter.figures(ratio.reference, ratio.realTime, reference, referenceMin))
      continue;  // not selected by the filter
    // 300 ns against 2 ns with a divisor of 100 gives 300 / 2 / 100 = 1.5.
    const double medianRatio = subject / reference / ratio.divisor;
    char budget[48] = "-";
    // The verdict uses the unrounded ratio: 1.1004 prints as 1.100 yet misses a budget of 1.1.
    if (ratio.budget > 0)
      std::snprintf(budget, sizeof budget, "<= %.2f %s", ratio.budget,
                    medianRatio <= ratio.budget ? "met" : "MISSED");
    std::printf(
        "| %s | %s | %s | %.3f | %.3f | %s | %zu |\n", ratio.label.c_str(),
        formatNs(subject).c_str(), formatNs(reference).c_str(), medianRatio,
        subjectMin / referenceMin / ratio.divisor, budget,
        std::min(reporter.repetitions(ratio.subject), reporter.repetitions(ratio.reference)));
  }
  bool headed = false;
  for (const auto& report : counters) {
    double value = 0;
    if (!reporter.counter(report.benchmark, report.counter, value)) continue;
    if (!headed) std::printf("\n| Figure | Value | Budget |\n|---|---|---|\n");
    headed = true;
    char budget[48] = "-";
    // Zero is a real budget here, unlike in the ratio table: it lets a caller demand no heap
    // allocations per frame.
    if (report.budget >= 0)
      std::snprintf(budget, sizeof budget, "<= %g %s", report.budget,
                    value <= report.budget ? "met" : "MISSED");
    std::printf("| %s | %g | %s |\n", report.label.c_str(), value, budget);
  }
  return 0;
}

}  // namespace corvantide::bench
