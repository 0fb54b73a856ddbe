// corvantide-check: tells a player, before the game starts, which lines of Corvantide.ini the
// plugin will skip or read differently from what they seem to say.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/checker.h"
#include "tools/common/console.h"

int main(int argc, char** argv) {
  corvantide::tools::prepareConsole();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = corvantide::check::runCheck(args, stdin, stdout, stderr);
  corvantide::tools::pauseIfOwnWindow();
  return status;
}
