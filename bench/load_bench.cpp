// Load: loadConfiguration on the default file (already present) against three plain getline
// passes over the same file, inih parsing it once with a handler that does nothing, and the
// floor of reading its bytes once, as the load does; warm, and with the caches evicted before
// each run.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "config/config_file.h"
#include "config/default_file.h"
#include "config/settings.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/text.h"
#include "runtime/load_log.h"
#include "runtime/loader.h"

namespace corvantide::bench {
namespace {

void loadConfigurationRun(benchmark::State& state) {
  loadConfiguration();  // untimed: after the parts below the tables may need to settle
  for (auto _ : state) loadConfiguration();
  if (names.size() != 6673) state.SkipWithError("the default file did not load whole");
}
BENCHMARK(loadConfigurationRun)->Name("load/loadConfiguration")->Unit(benchmark::kMicrosecond);

// The three reads done the obvious way: a stream per pass, one getline per line.
void readWithGetlineThreeTimes() {
  for (int pass = 0; pass < 3; ++pass) {
    std::ifstream in(configPath);
    std::string line;
    std::size_t bytes = 0;
    while (std::getline(in, line)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
}

void getlineThreePasses(benchmark::State& state) {
  for (auto _ : state) {
    readWithGetlineThreeTimes();
  }
}
BENCHMARK(getlineThreePasses)->Name("load/getlineThreePasses")->Unit(benchmark::kMicrosecond);

// The same two with the processor caches evicted before each timed run (untimed): a buffer far
// larger than any cache one core can use (256 MB) is written through, a byte per cache line. A
// load in the game comes after a frame of other work, so its tables and file are not in cache.
void evictCaches() {
  static std::vector<char> buffer(256u << 20);
  static char round = 0;
  ++round;
  for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = round;
  benchmark::DoNotOptimize(buffer.data());
}

template <void (*run)()>
void evicted(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    evictCaches();
    state.ResumeTiming();
    run();
  }
}
void loadOnce() { loadConfiguration(); }
BENCHMARK(evicted<loadOnce>)
    ->Name("load/evicted/loadConfiguration")
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(evicted<readWithGetlineThreeTimes>)
    ->Name("load/evicted/getlineThreePasses")
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

int ignoreEntry(void*, const char*, const char*, const char*) { return 1; }

void inihSinglePass(benchmark::State& state) {
  for (auto _ : state) {
    // Lines without "=" (call lines) count as errors for inih; it carries on past them.
    const int result = ini_parse(configPath.c_str(), ignoreEntry, nullptr);
    if (result < 0) state.SkipWithError("inih could not open the file");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(inihSinglePass)->Name("load/inihSinglePass")->Unit(benchmark::kMicrosecond);

// The floor: open, read every byte, close, once (a load reads the file once), with no parsing.
void readBytesOnce(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(configPath.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open the file");
      break;
    }
    std::size_t bytes = 0;
    while (const auto got = std::fread(buffer.data(), 1, buffer.size(), file)) bytes += got;
    std::fclose(file);
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(readBytesOnce)->Name("load/readBytesOnce")->Unit(benchmark::kMicrosecond);

// The first load in a fresh process, as at script start: the tables and the catalogue's text start
// empty, so the load also pays for fresh memory (page faults). Each iteration runs this program
// again as `--cold CASE` in the scratch folder; the child times its single run in process CPU
// time (user and system) and prints it.
std::string selfPath;

double processCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void coldRun(benchmark::State& state, const char* what) {
  const auto command = "'" + selfPath + "' --cold " + what;
  for (auto _ : state) {
    double ns = -1;
    if (std::FILE* child = ::popen(command.c_str(), "r")) {
      if (std::fscanf(child, "%lf", &ns) != 1) ns = -1;
      if (::pclose(child) != 0) ns = -1;
    }
    if (ns < 0) {
      state.SkipWithError("the child run failed");
      break;
    }
    state.SetIterationTime(ns * 1e-9);
  }
}
BENCHMARK_CAPTURE(coldRun, load, "load")
    ->Name("load/cold/loadConfiguration")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coldRun, getline, "getline")
    ->Name("load/cold/getlineThreePasses")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coldRun, inih, "inih")
    ->Name("load/cold/inihSinglePass")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

// One cold run in this (fresh) process; prints its CPU time in ns.
int coldChild(std::string_view what) {
  const auto start = processCpuNs();
  if (what == "load") {
    loadConfiguration();
    if (names.size() != 6673) return 1;
  } else if (what == "getline") {
    readWithGetlineThreeTimes();
  } else if (what == "inih") {
    if (ini_parse(configPath.c_str(), ignoreEntry, nullptr) < 0) return 1;
  } else {
    return 2;
  }
  std::printf("%.0f\n", processCpuNs() - start);
  return 0;
}

// The parts of one load, each on the file already read into memory, to show where time goes.
void partReadFile(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
    readConfigFile(configPath, text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(partReadFile)->Name("load/part/readConfigFile")->Unit(benchmark::kMicrosecond);

void partSplitLines(benchmark::State& state) {
  const auto text = readConfigFile(configPath).value_or("");
  for (auto _ : state) {
    std::size_t lines = 0;
    forEachLine(text, [&](std::string_view line) { lines += line.size(); });
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(partSplitLines)->Name("load/part/forEachLine")->Unit(benchmark::kMicrosecond);

void partSettings(benchmark::State& state) {
  const auto text = readConfigFile(configPath).value_or("");
  for (auto _ : state) benchmark::DoNotOptimize(readSettings(text));
}
BENCHMARK(partSettings)->Name("load/part/readSettings")->Unit(benchmark::kMicrosecond);

void partCatalogue(benchmark::State& state) {
  const auto text = readConfigFile(configPath).value_or("");
  for (auto _ : state) {
    clearCatalogue();
    readNativeCatalogue(text);  // which copies the text into one the catalogue keeps
  }
}
BENCHMARK(partCatalogue)->Name("load/part/readNativeCatalogue")->Unit(benchmark::kMicrosecond);

void partCallSections(benchmark::State& state) {
  const auto text = readConfigFile(configPath).value_or("");
  for (auto _ : state) {
    forEachCallList([](ListId, CallList& list) { list.clear(); });
    readCallSections(text);
  }
}
BENCHMARK(partCallSections)->Name("load/part/readCallSections")->Unit(benchmark::kMicrosecond);

// The cost of Corvantide.log: the same load with the log written (writelog on, the default) and
// with writelog=false, each in a folder of its own under the scratch folder; the load record is
// made either way (the notice and the tools read it). Two files: the default file, and a file of
// 100,000 call lines that are all set aside (unknown names, wrong argument counts, missing
// parentheses) under a one-entry catalogue, where the record counts most.
void loadIn(benchmark::State& state, const char* folder) {
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  loadConfiguration();  // untimed, as above
  for (auto _ : state) loadConfiguration();
  std::filesystem::current_path(home);
}
BENCHMARK_CAPTURE(loadIn, defaultWithLog, "log/default-with")
    ->Name("load/log/default/withLog")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadIn, defaultWithoutLog, "log/default-without")
    ->Name("load/log/default/withoutLog")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadIn, badWithLog, "log/bad-with")
    ->Name("load/log/bad100k/withLog")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadIn, badWithoutLog, "log/bad-without")
    ->Name("load/log/bad100k/withoutLog")
    ->Unit(benchmark::kMicrosecond);

// The log's own part of a load: making its text from the record of the last load of the
// default file and writing it over the last one.
void partWriteLog(benchmark::State& state) {
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path("log/default-with");
  loadConfiguration();
  for (auto _ : state) writeLoadLog();
  std::filesystem::current_path(home);
}
BENCHMARK(partWriteLog)->Name("load/part/writeLoadLog")->Unit(benchmark::kMicrosecond);

// Writes `text` as Corvantide.ini in a new folder `folder`.
void writeConfigIn(const std::string& folder, const std::string& text) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Corvantide.ini", std::ios::binary) << text;
}

// The files of the log benchmarks, from the default file in the working folder.
void writeLogBenchFiles() {
  const auto defaultText = readConfigFile(configPath).value_or("");
  const auto settingsEnd = defaultText.find('\n') + 1;  // after "[Settings]"
  const auto withSetting = [&](const char* line) {
    return defaultText.substr(0, settingsEnd) + line + defaultText.substr(settingsEnd);
  };
  writeConfigIn("log/default-with", defaultText);
  writeConfigIn("log/default-without", withSetting("writelog=false\r\n"));
  std::string bad = "[HASH_LOOP]\n";
  const char* lines[] = {"clear_ped_tasks(ped)\n", "CLEAR_PED_TASKS(ped, 1)\n",
                         "CLEAR_PED_TASKS(ped\n"};
  for (int i = 0; i < 100000; ++i) bad += lines[i % 3];
  bad += "[NATIVES]\n CLEAR_PED_TASKS(Ped ped)=0xE1EF3C1216AFF2CD\n";
  writeConfigIn("log/bad-with", "[Settings]\nwritelog=true\n" + bad);
  writeConfigIn("log/bad-without", "[Settings]\nwritelog=false\n" + bad);
}

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  if (argc == 3 && std::string_view(argv[1]) == "--cold") return bench::coldChild(argv[2]);
  bench::selfPath = std::filesystem::canonical("/proc/self/exe").string();
  bench::ScratchFolder folder("load");
  writeDefaultConfiguration();
  bench::writeLogBenchFiles();
  return bench::runAndReport(
      argc, argv,
      {
          {"loadConfiguration / three getline passes", "load/loadConfiguration",
           "load/getlineThreePasses", 1.10},
          {"loadConfiguration / three getline passes, caches evicted",
           "load/evicted/loadConfiguration", "load/evicted/getlineThreePasses", 1.10},
          {"loadConfiguration / inih single pass", "load/loadConfiguration", "load/inihSinglePass",
           1.0},
          {"loadConfiguration / floor (bytes read once)", "load/loadConfiguration",
           "load/readBytesOnce"},
          {"three getline passes / floor", "load/getlineThreePasses", "load/readBytesOnce"},
          {"inih single pass / floor", "load/inihSinglePass", "load/readBytesOnce"},
          {"first load in a fresh process / three getline passes there",
           "load/cold/loadConfiguration", "load/cold/getlineThreePasses", 0, 1, true},
          {"first load in a fresh process / inih single pass there", "load/cold/loadConfiguration",
           "load/cold/inihSinglePass", 0, 1, true},
          {"default file: load with Corvantide.log / with writelog=false",
           "load/log/default/withLog", "load/log/default/withoutLog", 1.05},
          {"100,000 bad call lines: load with Corvantide.log / with writelog=false",
           "load/log/bad100k/withLog", "load/log/bad100k/withoutLog", 1.5},
      });
}
