#pragma once
// Reading and redirecting the import table of a loaded module, so the test host can see what the
// plugin imports and answer its clock and key reads itself.
#include <string>
#include <vector>

#include "platform/windows/win32.h"

namespace corvantide::test {

struct ImportedFunction {
  std::string module;    // as the import table names it, e.g. "KERNEL32.dll"
  std::string function;  // empty for an import by ordinal
};

// Every function the loaded module imports, in import-table order.
std::vector<ImportedFunction> importsOf(HMODULE module);

// Points every import slot of `function` from `importedModule` (compared without letter case)
// at `replacement`. Returns how many slots were redirected.
int redirectImport(HMODULE module, const char* importedModule, const char* function,
                   const void* replacement);

}  // namespace corvantide::test
