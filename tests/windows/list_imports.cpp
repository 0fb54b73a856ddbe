// Prints the DLLs each program named on the command line imports, one lower-case name a line,
// for the package check. The program is mapped as an image without running or binding it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "tests/windows/pe_imports.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const HMODULE module = LoadLibraryExA(argv[i], nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (module == nullptr) {
      std::fprintf(stderr, "list_imports: cannot map %s (error %lu)\n", argv[i], GetLastError());
      return 1;
    }
    std::set<std::string> modules;
    for (auto import : corvantide::test::importsOf(module)) {
      std::transform(import.module.begin(), import.module.end(), import.module.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      modules.insert(import.module);
    }
    if (modules.empty()) {
      std::fprintf(stderr, "list_imports: %s imports nothing, which no program does\n", argv[i]);
      return 1;
    }
    for (const auto& name : modules) std::printf("%s\n", name.c_str());
  }
  return 0;
}
