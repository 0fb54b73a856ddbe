// corvantide-sim: plays a scenario against the plugin in a simulated host, in a working folder
// of your choice, and prints what the game would see.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tools/common/console.h"
#include "tools/common/entry.h"
#include "tools/common/paths.h"
#include "tools/common/quote.h"
#include "tools/sim/scenario.h"
#include "tools/sim/scenario_files.h"
#include "tools/sim/simulator.h"

using namespace corvantide::simtool;
using corvantide::tools::escaped;
using corvantide::tools::pauseIfOwnWindow;
using corvantide::tools::prepareConsole;

namespace {

namespace fs = std::filesystem;
using corvantide::tools::pathFromUtf8;
using corvantide::tools::utf8FromPath;

const char usage[] =
    "usage: corvantide-sim [--json] [--verbose] [-C FOLDER] [SCENARIO | -]\n"
    "Plays SCENARIO (a file of the session commands below, or - for standard input) against\n"
    "the plugin in a simulated host, in FOLDER, where the plugin reads Corvantide.ini and, if\n"
    "it is missing, writes the default one. FOLDER is by default the scenario file's own folder\n"
    "(the current folder for - and for no scenario). With no scenario, or given a\n"
    "Corvantide.ini (played in its folder), it plays a built-in session: the plugin switched\n"
    "on, each button held to each level the file has lines for, and switched off.\n"
    "  --json      one JSON object per host operation\n"
    "  --verbose   also show polls, key reads, clock reads, player-context queries and what\n"
    "              each place of an & argument held when its native was called\n"
    "  --print-default-scenario   print the built-in scenario and exit\n"
    "Session commands, one a line (\"#\" starts a remark). A key or button command before any\n"
    "frame runs the first frame first: the plugin reads Corvantide.ini in it, and keys and\n"
    "buttons from the next frame on. write-ini and delete-ini change the Corvantide.ini of\n"
    "FOLDER itself, not a copy: keep a copy of yours, or play in a folder of its own.\n";

std::string help() {
  std::string text = usage;
  for (const auto& command : scenarioCommands) {
    const auto start = text.size();
    text.append("  ").append(command.name);
    if (!command.arguments.empty()) text.append(" ").append(command.arguments);
    text.resize(std::max(text.size() + 1, start + 30), ' ');
    text.append(command.effect).append("\n");
  }
  return text;
}

// The folder a file is in, as an absolute path (the current folder changes before the run).
fs::path folderOf(const std::string& file, std::error_code& error) {
  return fs::absolute(pathFromUtf8(file), error).parent_path();
}

int run(const std::vector<std::string>& args) {
  Options options;
  std::string folder;
  std::string scenarioPath;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "-C" && i + 1 < args.size()) {
      folder = args[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::cout << help();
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
  fs::path playIn = folder.empty() ? fs::path() : pathFromUtf8(folder);
  // A configuration file given (dropped) in place of a scenario: the built-in session on it.
  std::optional<fs::path> configuration;
  if (!scenarioPath.empty()) {
    auto read = scenarioPath == "-" ? readScenarioStream(std::cin) : readScenarioFile(scenarioPath);
    name = scenarioPath == "-" ? "(standard input)" : escaped(scenarioPath);
    if (read.error) {
      std::cerr << "corvantide-sim: cannot read scenario " << name << ": " << *read.error << '\n';
      return 2;
    }
    text = std::move(read.text);
    if (scenarioPath != "-") {
      std::error_code error;
      const auto fileFolder = folderOf(scenarioPath, error);
      if (isConfigurationFile(utf8FromPath(pathFromUtf8(scenarioPath).filename()), text)) {
        if (!folder.empty()) {
          std::cerr << "corvantide-sim: " << name
                    << " is a configuration file, which plays in its own folder; give either it "
                       "or -C FOLDER\n";
          return 2;
        }
        configuration = fs::absolute(pathFromUtf8(scenarioPath), error);
        text = defaultScenario;
        name = "(built-in scenario)";
      }
      // A session plays against the Corvantide.ini beside it (where the player keeps both),
      // never in whatever folder it was started in: dropped onto the program, that is the
      // system folder or the user's profile.
      if (folder.empty() && !error) playIn = fileFolder;
    }
  }
  const auto parsed = parseScenario(text);
  if (parsed.error) {
    std::cerr << "corvantide-sim: " << name << ":" << *parsed.error << '\n';
    return 2;
  }
  if (!playIn.empty()) {
    std::error_code error;
    fs::current_path(playIn, error);
    if (error) {
      std::cerr << "corvantide-sim: cannot enter " << escaped(utf8FromPath(playIn), 4096) << ": "
                << error.message() << '\n';
      return 2;
    }
  }
  if (configuration) {
    // The plugin reads only Corvantide.ini; a file of another name would not be the one played.
    std::error_code error;
    if (!fs::equivalent(*configuration, "Corvantide.ini", error)) {
      std::cerr << "corvantide-sim: " << escaped(scenarioPath)
                << " is a configuration file, but the plugin reads only the one named "
                   "Corvantide.ini; name it so (or copy it to Corvantide.ini in a folder of its "
                   "own) and play that\n";
      return 2;
    }
  }
  {
    // The plugin opens Corvantide.ini as a file, and opening a FIFO waits for a writer: the dry
    // run would hang in its first frame. On Windows nothing but a file or a folder is there.
    std::error_code error;
    const auto type = fs::status("Corvantide.ini", error).type();
    if (type != fs::file_type::regular && type != fs::file_type::directory &&
        type != fs::file_type::not_found && type != fs::file_type::none) {
      std::cerr << "corvantide-sim: Corvantide.ini is not a file (a FIFO, a device or a socket): "
                   "the plugin reads it as a file; remove it, or play in another folder\n";
      return 2;
    }
  }
  if (!options.json) {
    std::error_code error;
    std::cout << "corvantide-sim: " << name << " in "
              << escaped(utf8FromPath(fs::current_path(error)), 4096) << '\n';
  }
  if (const auto stopped = runScenario(parsed.commands, options, std::cout)) {
    std::cout.flush();
    std::cerr << "corvantide-sim: " << *stopped << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int toolMain(const std::vector<std::string>& args) {
  prepareConsole();
  int status = 2;
  try {
    status = run(args);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the simulated game (which ends its run itself, exit 1): reading
    // the scenario or its file, before anything was played.
    std::cerr << "corvantide-sim: out of memory before the dry run could start; close other "
                 "programs and play again\n";
    status = 2;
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
