// corvantide-sim: plays a scenario against the plugin in a simulated host, in a working folder
// of your choice, and prints what the game would see.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "tools/sim/scenario.h"
#include "tools/sim/simulator.h"

using namespace corvantide::simtool;

namespace {

const char usage[] =
    "usage: corvantide-sim [--json] [--verbose] [-C FOLDER] [SCENARIO | -]\n"
    "Plays SCENARIO (a file, or - for standard input; default: a built-in session on the\n"
    "default file) against the plugin in a simulated host, in FOLDER (default: the current\n"
    "folder, where the plugin reads and, if missing, writes Corvantide.ini).\n"
    "  --json      one JSON object per host operation\n"
    "  --verbose   also show polls, key reads, clock reads and player-context queries\n"
    "  --print-default-scenario   print the built-in scenario and exit\n";

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string folder;
  std::string scenarioPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "-C" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--print-default-scenario") {
      std::cout << defaultScenario;
      return 0;
    } else if ((arg.size() > 1 && arg[0] == '-' && arg != "-") || !scenarioPath.empty()) {
      std::fprintf(stderr, "corvantide-sim: unexpected argument '%s'\n%s", arg.c_str(), usage);
      return 2;
    } else {
      scenarioPath = arg;
    }
  }

  std::string text(defaultScenario);
  std::string name = "(built-in scenario)";
  if (!scenarioPath.empty()) {
    std::stringstream buffer;
    if (scenarioPath == "-") {
      buffer << std::cin.rdbuf();
      name = "(standard input)";
    } else {
      std::ifstream file(scenarioPath, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "corvantide-sim: cannot read scenario %s\n", scenarioPath.c_str());
        return 2;
      }
      buffer << file.rdbuf();
      name = scenarioPath;
    }
    text = buffer.str();
  }
  const auto parsed = parseScenario(text);
  if (parsed.error) {
    std::fprintf(stderr, "corvantide-sim: %s:%s\n", name.c_str(), parsed.error->c_str());
    return 2;
  }
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
      std::fprintf(stderr, "corvantide-sim: cannot enter %s: %s\n", folder.c_str(),
                   error.message().c_str());
      return 2;
    }
  }
  if (!options.json) {
    std::error_code error;
    std::cout << "corvantide-sim: " << name << " in "
              << std::filesystem::current_path(error).string() << '\n';
  }
  runScenario(parsed.commands, options, std::cout);
  return 0;
}
