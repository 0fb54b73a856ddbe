// Runs a program with a console screen buffer as its standard output and error, as when a player
// starts a tool from Explorer or cmd, and writes what the buffer shows, read back through the
// console (not a screenshot), to a file. Usage:
//   console_readback SCREEN_FILE PROGRAM [ARGUMENTS...]
// SCREEN_FILE gets the buffer's lines (UTF-8, trailing blanks cut, LF after each); the exit code
// is the program's, or 100 and up when the console cannot be made or read. The process must have
// a console already (under Wine: started on a terminal, so that Wine gives it one).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/utf16.h"
#include "platform/windows/win32.h"

namespace {

// One argument quoted for the command line the way the C runtime splits it again.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

int fail(const char* what) {
  std::fprintf(stderr, "console_readback: %s failed (error %lu)\n", what, GetLastError());
  return 100;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return fail("usage: console_readback SCREEN_FILE PROGRAM [ARGUMENTS...]");
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? L" " : L"") + quoted(argv[i]);

  // A fresh screen buffer, wide enough that no line of the reports wraps and tall enough that
  // nothing scrolls away.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE out =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE)
    return fail("making a console screen buffer");
  if (!SetConsoleScreenBufferSize(out, COORD{400, 300})) return fail("SetConsoleScreenBufferSize");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return fail("CreateProcessW");
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    return fail("waiting for the program");
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return fail("GetConsoleScreenBufferInfo");
  const auto width = static_cast<DWORD>(info.dwSize.X);
  std::vector<wchar_t> row(width);
  std::string screen;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(out, row.data(), width, COORD{0, y}, &read))
      return fail("ReadConsoleOutputCharacterW");
    std::wstring line(row.data(), read);
    line.erase(line.find_last_not_of(L' ') + 1);
    screen += corvantide::win32::utf8FromUtf16(line) + "\n";
  }
  std::FILE* file = _wfopen(argv[1], L"wb");
  if (file == nullptr) return fail("opening SCREEN_FILE");
  const bool written = std::fwrite(screen.data(), 1, screen.size(), file) == screen.size();
  if (std::fclose(file) != 0 || !written) return fail("writing SCREEN_FILE");
  return static_cast<int>(status);
}
