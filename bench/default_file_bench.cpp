// Default file: writeDefaultConfiguration against one fwrite of the same bytes to a new file in
// the same folder. Each iteration starts with no file there (removed outside the timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_support.h"
#include "config/config_file.h"
#include "config/default_file.h"

namespace corvantide::bench {
namespace {

void writeDefault(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(configPath.c_str());
    state.ResumeTiming();
    writeDefaultConfiguration();
  }
  std::error_code error;
  if (std::filesystem::file_size(configPath, error) != defaultConfigurationText.size())
    state.SkipWithError("the default file was not written whole");
}
BENCHMARK(writeDefault)
    ->Name("defaultFile/writeDefaultConfiguration")
    ->Unit(benchmark::kMicrosecond);

void oneFwrite(benchmark::State& state) {
  const char* path = "plain-copy.ini";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path);
    state.ResumeTiming();
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
      state.SkipWithError("cannot create the file");
      break;
    }
    std::fwrite(defaultConfigurationText.data(), 1, defaultConfigurationText.size(), file);
    std::fclose(file);
  }
}
BENCHMARK(oneFwrite)->Name("defaultFile/oneFwrite")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvantide::bench

int main(int argc, char** argv) {
  using namespace corvantide;
  bench::ScratchFolder folder("default-file");
  return bench::runAndReport(
      argc, argv,
      {
          {"writeDefaultConfiguration / one fwrite", "defaultFile/writeDefaultConfiguration",
           "defaultFile/oneFwrite", 1.5},
      });
}
