// corvantide-check: tells a player, before the game starts, which lines of Corvantide.ini the
// plugin will skip or read differently from what they seem to say.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/checker.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return corvantide::check::runCheck(args, stdout, stderr);
}
