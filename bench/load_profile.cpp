// A plain driver for instruction profiles of the load (callgrind: steady counts on shared
// machines where times drift): writes the default file in a scratch folder, then loads it N times
// (default 21), or, with "getline", makes N times the three getline passes of the load benchmark.
//   valgrind --tool=callgrind build/bench-o2/bench/corvantide-load-profile 21
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "config/config_file.h"
#include "config/default_file.h"
#include "natives/catalogue.h"
#include "runtime/loader.h"

int main(int argc, char** argv) {
  using namespace corvantide;
  int count = 21;
  bool getline = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "getline") {
      getline = true;
    } else {
      count = std::atoi(argv[i]);
    }
  }
  bench::ScratchFolder folder("profile");
  writeDefaultConfiguration();
  std::size_t bytes = 0;
  for (int run = 0; run < count; ++run) {
    if (getline) {
      for (int pass = 0; pass < 3; ++pass) {
        std::ifstream in(configPath);
        std::string line;
        while (std::getline(in, line)) bytes += line.size();
      }
    } else {
      loadConfiguration();
      bytes += names.size();
    }
  }
  return bytes == 0;
}
