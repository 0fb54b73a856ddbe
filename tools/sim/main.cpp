// corvantide-sim: plays a scenario against the plugin in a simulated host, in a working folder
// of your choice, and prints what the game would see.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <system_error>

#include "tools/common/console.h"
#include "tools/common/quote.h"
#include "tools/sim/scenario.h"
#include "tools/sim/scenario_files.h"
#include "tools/sim/simulator.h"

using namespace corvantide::simtool;
using corvantide::tools::escaped;
using corvantide::tools::pauseIfOwnWindow;
using corvantide::tools::prepareConsole;

namespace {

const char usage[] =
    "usage: corvantide-sim [--json] [--verbose] [-C FOLDER] [SCENARIO | -]\n"
    "Plays SCENARIO (a file, or - for standard input; default: a built-in session on the\n"
    "default file) against the plugin in a simulated host, in FOLDER (default: the current\n"
    "folder, where the plugin reads and, if missing, writes Corvantide.ini).\n"
    "  --json      one JSON object per host operation\n"
    "  --verbose   also show polls, key reads, clock reads and player-context queries\n"
    "  --print-default-scenario   print the built-in scenario and exit\n";

int run(int argc, char** argv) {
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
      std::cout << usage;
      return 0;
    } else if (arg == "--print-default-scenario") {
      std::cout << defaultScenario;
      return 0;
    } else if ((arg.size() > 1 && arg[0] == '-' && arg != "-") || !scenarioPath.empty()) {
      std::cerr << "corvantide-sim: unexpected argument " << corvantide::tools::quoted(arg) << '\n'
                << usage;
      return 2;
    } else {
      scenarioPath = arg;
    }
  }

  std::string text(defaultScenario);
  std::string name = "(built-in scenario)";
  if (!scenarioPath.empty()) {
    auto read = scenarioPath == "-" ? readScenarioStream(std::cin) : readScenarioFile(scenarioPath);
    name = scenarioPath == "-" ? "(standard input)" : escaped(scenarioPath);
    if (read.error) {
      std::cerr << "corvantide-sim: cannot read scenario " << name << ": " << *read.error << '\n';
      return 2;
    }
    text = std::move(read.text);
  }
  const auto parsed = parseScenario(text);
  if (parsed.error) {
    std::cerr << "corvantide-sim: " << name << ":" << *parsed.error << '\n';
    return 2;
  }
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
      std::cerr << "corvantide-sim: cannot enter " << escaped(folder) << ": " << error.message()
                << '\n';
      return 2;
    }
  }
  if (!options.json) {
    std::error_code error;
    std::cout << "corvantide-sim: " << name << " in "
              << escaped(std::filesystem::current_path(error).string(), 4096) << '\n';
  }
  if (const auto stopped = runScenario(parsed.commands, options, std::cout)) {
    std::cout.flush();
    std::cerr << "corvantide-sim: " << *stopped << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  prepareConsole();
  int status = 2;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "corvantide-sim: out of memory\n";
    status = 1;
  }
  // Output that could not be written (a full disk, a closed pipe) is a failure, not a success.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "corvantide-sim: cannot write the output\n";
    if (status == 0) status = 1;
  }
  pauseIfOwnWindow();
  return status;
}
