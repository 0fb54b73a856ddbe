#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/windows/utf16.h"
#include "platform/windows/win32.h"
#include "tools/common/console.h"

namespace corvantide::tools {

namespace {

// The console window behind standard output and error, or nullptr when the stream goes to a
// file or a pipe. Decided once: asking on every line would cost a call to the system each time.
HANDLE outConsole = nullptr;
HANDLE errConsole = nullptr;

HANDLE consoleBehind(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return nullptr;
  return handle;
}

// Writes UTF-8 text as characters, with CR LF line ends as the C runtime writes them to files.
bool writeConsole(HANDLE console, std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (const char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  const std::wstring wide = win32::utf16FromUtf8(lines);
  // In pieces: older consoles refuse a single write of more than about 64 KB.
  constexpr std::size_t piece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(piece, wide.size() - at));
    if (WriteConsoleW(console, wide.data() + at, count, &written, nullptr) == 0 || written == 0)
      return false;
    at += written;
  }
  return true;
}

// What std::cout or std::cerr writes to a console window: held until a flush or a full buffer,
// then written up to the last whole UTF-8 character (the rest waits for its next bytes).
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + size); }

 protected:
  int_type overflow(int_type c) override {
    if (!drain(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain(true) ? 0 : -1; }

 private:
  static constexpr std::size_t size = 4096;

  // Writes what is held; keeps back an unfinished character unless `all`.
  bool drain(bool all) {
    const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
    std::size_t whole = held;
    if (!all) {
      // Step back over continuation bytes to the lead byte of the last character; keep it back
      // if its bytes are not all there.
      std::size_t lead = held;
      while (lead > 0 && held - lead < 3 &&
             (static_cast<unsigned char>(buffer_[lead - 1]) & 0xC0) == 0x80)
        --lead;
      if (lead > 0) {
        const auto first = static_cast<unsigned char>(buffer_[lead - 1]);
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (held - (lead - 1) < length) whole = lead - 1;
      }
    }
    const bool ok = writeConsole(console_, std::string_view(buffer_, whole));
    std::char_traits<char>::move(buffer_, buffer_ + whole, held - whole);
    setp(buffer_, buffer_ + size);
    pbump(static_cast<int>(held - whole));
    return ok;
  }

  HANDLE console_;
  char buffer_[size];
};

}  // namespace

void prepareConsole() {
  outConsole = consoleBehind(stdout);
  errConsole = consoleBehind(stderr);
  // Never destroyed: std::cout is flushed after every static object of this program is gone.
  if (outConsole != nullptr) std::cout.rdbuf(new ConsoleBuffer(outConsole));
  if (errConsole != nullptr) std::cerr.rdbuf(new ConsoleBuffer(errConsole));
}

bool writeText(std::FILE* stream, std::string_view text) {
  const HANDLE console = stream == stdout ? outConsole : stream == stderr ? errConsole : nullptr;
  if (console == nullptr) return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  std::fflush(stream);  // whatever went through the C runtime first comes out first
  return writeConsole(console, text);
}

void pauseIfOwnWindow() {
  // A console shared with nothing else is one Windows opened for us: the tool was started from
  // Explorer, and its window would close before the player could read it.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  std::cout.flush();
  writeText(stdout, "\nPress Enter to close this window.");
  std::fflush(stdout);
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace corvantide::tools
