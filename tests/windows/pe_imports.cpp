/*
 * Walks the import directory of a 64-bit module mapped into this process, reading its headers in
 * memory rather than the file. One walk serves both public functions: it pairs each entry of the
 * name table with the address slot at the same index, so listing reads the name and redirecting
 * overwrites the slot. Names are read in place from the module, which must stay mapped during the
 * call.
 */
#include "tests/windows/pe_imports.h"

#include <cstdint>
#include <cstring>

namespace corvantide::test {

namespace {

template <class T>
T* at(HMODULE module, DWORD rva) {
  // An HMODULE is the address the image is mapped at, so base 0x180000000 and rva 0x2000 give
  // 0x180002000.
  return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(module) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR* firstImport(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = at<const IMAGE_NT_HEADERS64>(module, static_cast<DWORD>(dos->e_lfanew));
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // Without an import directory the null result ends forEachImport's loop before its first step.
  if (directory.VirtualAddress == 0) return nullptr;
  return at<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
}

// Calls visit(descriptor, name thunk, address slot) for every imported function.
template <class Visit>
void forEachImport(HMODULE module, Visit visit) {
  // The table carries no count here; a descriptor whose Name is zero ends it.
  for (const auto* import = firstImport(module); import && import->Name != 0; ++import) {
    // The name table is the unbound copy; old linkers leave it out and only the slots have names.
    const DWORD names =
        import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk;
    auto* name = at<const IMAGE_THUNK_DATA64>(module, names);
    auto* slot = at<IMAGE_THUNK_DATA64>(module, import->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) visit(*import, *name, *slot);
  }
}

std::string functionName(HMODULE module, const IMAGE_THUNK_DATA64& name) {
  // An import by ordinal has no name to point to, so its value must not be used as an rva.
  if (IMAGE_SNAP_BY_ORDINAL64(name.u1.Ordinal)) return {};
  return at<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(name.u1.AddressOfData))->Name;
}

}  // namespace

std::vector<ImportedFunction> importsOf(HMODULE module) {
  std::vector<ImportedFunction> imports;
  forEachImport(module, [&](const IMAGE_IMPORT_DESCRIPTOR& import, const IMAGE_THUNK_DATA64& name,
                            IMAGE_THUNK_DATA64&) {
    imports.push_back({at<const char>(module, import.Name), functionName(module, name)});
  });
  return imports;
}

int redirectImport(HMODULE module, const char* importedModule, const char* function,
                   const void* replacement) {
  int redirected = 0;
  forEachImport(module, [&](const IMAGE_IMPORT_DESCRIPTOR& import, const IMAGE_THUNK_DATA64& name,
                            IMAGE_THUNK_DATA64& slot) {
    if (_stricmp(at<const char>(module, import.Name), importedModule) != 0) return;
    if (functionName(module, name) != function) return;
    DWORD previous = 0;
    // Import slots often lie in read-only pages once the module is loaded, where a plain write
    // would fault. A slot that cannot be made writable is left as it is and not counted.
    if (!VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &previous)) return;
    slot.u1.Function = reinterpret_cast<std::uintptr_t>(replacement);
    // VirtualProtect fails without a place for the old protection, so `previous` serves as both
    // input and output.
    VirtualProtect(&slot, sizeof slot, previous, &previous);
    ++redirected;
  });
  return redirected;
}

}  // namespace corvantide::test
