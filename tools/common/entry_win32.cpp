// The wide entry point (linked with -municode): the C runtime hands over the command line as
// Windows keeps it, in UTF-16.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "tools/common/entry.h"

int wmain(int argc, wchar_t** argv) {
  // Standard input is read as bytes, as a file is: in the C runtime's text mode a 0x1A byte ends
  // it and every CR is dropped, so "-" would see another text than the file's path does.
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(corvantide::win32::utf8FromUtf16(argv[i]));
  return toolMain(args);
}
