#include <cstdio>

#include "platform/windows/win32.h"
#include "tools/common/console.h"

namespace corvantide::tools {

void prepareConsole() {
  // The C runtime writes "\n" as CR LF in text mode, the default for standard output; the console
  // is told the bytes are UTF-8 so that text which is not ASCII reads right in cmd and PowerShell.
  SetConsoleOutputCP(CP_UTF8);
}

void pauseIfOwnWindow() {
  // A console shared with nothing else is one Windows opened for us: the tool was started from
  // Explorer, and its window would close before the player could read it.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  std::fputs("\nPress Enter to close this window.", stdout);
  std::fflush(stdout);
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace corvantide::tools
