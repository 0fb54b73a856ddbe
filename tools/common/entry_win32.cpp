// The wide entry point (linked with -municode): the C runtime hands over the command line as
// Windows keeps it, in UTF-16.
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "tools/common/entry.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(corvantide::win32::utf8FromUtf16(argv[i]));
  return toolMain(args);
}
