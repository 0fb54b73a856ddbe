// corvantide-check: tells a player, before the game starts, which lines of Corvantide.ini the
// plugin will skip or read differently from what they seem to say.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/checker.h"
#include "tools/common/console.h"
#include "tools/common/entry.h"

int toolMain(const std::vector<std::string>& args) {
  corvantide::tools::prepareConsole();
  const int status = corvantide::check::runCheck(args, stdin, stdout, stderr);
  corvantide::tools::pauseIfOwnWindow();
  return status;
}
