// Scaling: loadConfiguration over files of 10,000, 100,000 and 1,000,000 catalogue lines, with
// the time per line at each size, and three getline passes over the same files beside it.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "config/config_file.h"
#include "config/default_file.h"
#include "natives/catalogue.h"
#include "runtime/loader.h"

namespace corvantide::bench {
namespace {

constexpr std::int64_t sizes[] = {10'000, 100'000, 1'000'000};

std::filesystem::path folderOf(std::int64_t lines) {
  return std::filesystem::path("lines-" + std::to_string(lines));
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64: distinct, well-spread hashes
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Writes a file of `lines` catalogue entries shaped like the default ones: the default entries
// in turn, each renamed with its line number and given a hash of its own, after the default
// settings and call sections.
void writeScaledFile(std::int64_t lines) {
  std::vector<std::string_view> entries;
  std::string_view text = defaultConfigurationText;
  const auto catalogueStart = text.find("[BUILTIN]");
  std::size_t pos = catalogueStart;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const auto line = text.substr(pos, end - pos);
    if (line.starts_with(' ') && line.find('=') != std::string_view::npos) entries.push_back(line);
    pos = end + 1;
  }
  std::filesystem::create_directory(folderOf(lines));
  std::ofstream out(folderOf(lines) / "Corvantide.ini", std::ios::binary);
  out << text.substr(0, catalogueStart) << "[BENCH]\n";
  char hash[32];
  for (std::int64_t i = 0; i < lines; ++i) {
    const auto entry = entries[static_cast<std::size_t>(i) % entries.size()];
    const auto open = entry.find('(');
    const auto equals = entry.find('=');
    std::snprintf(hash, sizeof hash, "0x%016" PRIX64, mix(static_cast<std::uint64_t>(i)));
    out << entry.substr(0, open) << '_' << i << entry.substr(open, equals + 1 - open) << hash
        << '\n';
  }
}

struct InFolder {
  explicit InFolder(const std::filesystem::path& path) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InFolder() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};

void perLine(benchmark::State& state) {
  state.counters["ns_per_line"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loadScaled(benchmark::State& state) {
  InFolder in(folderOf(state.range(0)));
  loadConfiguration();  // untimed: the tables and the buffer take this size first
  for (auto _ : state) loadConfiguration();
  if (static_cast<std::int64_t>(names.size()) < state.range(0))
    state.SkipWithError("the file did not load whole");
  perLine(state);
}
BENCHMARK(loadScaled)
    ->Name("scaling/loadConfiguration")
    ->Arg(sizes[0])
    ->Arg(sizes[1])
    ->Arg(sizes[2])
    ->Unit(benchmark::kMillisecond);

void getlineScaled(benchmark::State& state) {
  InFolder in(folderOf(state.range(0)));
  for (auto _ : state) {
    for (int pass = 0; pass < 3; ++pass) {
      std::ifstream file(configPath);
      std::string line;
      std::size_t bytes = 0;
      while (std::getline(file, line)) bytes += line.size();
      benchmark::DoNotOptimize(bytes);
    }
  }
  perLine(state);
}
BENCHMARK(getlineScaled)
    ->Name("scaling/getlineThreePasses")
    ->Arg(sizes[0])
    ->Arg(sizes[1])
    ->Arg(sizes[2])
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  bench::ScratchFolder folder("scaling");
  for (const auto lines : bench::sizes) bench::writeScaledFile(lines);
  std::vector<bench::Ratio> ratios;
  std::vector<bench::CounterReport> counters;
  for (const auto lines : bench::sizes) {
    const auto n = std::to_string(lines);
    ratios.push_back({"loadConfiguration / three getline passes, " + n + " lines",
                      "scaling/loadConfiguration/" + n, "scaling/getlineThreePasses/" + n});
    counters.push_back({"loadConfiguration ns per line, " + n + " lines",
                        "scaling/loadConfiguration/" + n, "ns_per_line"});
    counters.push_back({"three getline passes ns per line, " + n + " lines",
                        "scaling/getlineThreePasses/" + n, "ns_per_line"});
  }
  // Linear growth: the time per line at the largest size over that at the smallest.
  ratios.push_back({"loadConfiguration per line, 1,000,000 / 10,000 lines (x100 lines)",
                    "scaling/loadConfiguration/1000000", "scaling/loadConfiguration/10000", 0,
                    100});
  ratios.push_back({"getline per line, 1,000,000 / 10,000 lines (x100 lines)",
                    "scaling/getlineThreePasses/1000000", "scaling/getlineThreePasses/10000", 0,
                    100});
  return bench::runAndReport(argc, argv, ratios, counters);
}
