/*
 * Hands the arguments to toolMain and returns its status.
 */
#include "tools/common/entry.h"

int main(int argc, char** argv) {
  // With argc 0 nothing is skipped, so the range stays empty.
  return toolMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
