// Prints the version resource of each program named on the command line, as Windows shows it
// under Properties, Details: one line per file for the package check, its fields split by "|":
//   NAME, fixed file version, fixed product version, FileVersion, ProductVersion, ProductName,
//   FileDescription. Exits 1 for a file without a version resource.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "platform/windows/win32.h"

namespace {

std::string fixedVersion(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

std::string text(std::vector<char>& block, const wchar_t* name) {
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return "-";
  return corvantide::win32::utf8FromUtf16(static_cast<const wchar_t*>(value));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[i], &ignored);
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(argv[i], 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed) {
      std::fprintf(stderr, "version_info: %ls has no version resource (error %lu)\n", argv[i],
                   GetLastError());
      return 1;
    }
    std::string name = corvantide::win32::utf8FromUtf16(argv[i]);
    name = name.substr(name.find_last_of("\\/") + 1);
    std::printf("%s|%s|%s|%s|%s|%s|%s\n", name.c_str(),
                fixedVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str(),
                fixedVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str(),
                text(block, L"FileVersion").c_str(), text(block, L"ProductVersion").c_str(),
                text(block, L"ProductName").c_str(), text(block, L"FileDescription").c_str());
  }
  return 0;
}
