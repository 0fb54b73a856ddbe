// Prints the ANSI code page the process runs with (under Wine, the one the locale gives), so a
// test can tell that the locale it set reached Windows.
#include <cstdio>

#include "platform/windows/win32.h"

int main() {
  std::printf("ANSI code page %u\n", GetACP());
  return 0;
}
