/*
 * Converts text each way with two system calls, one to measure and one to fill; a failed
 * measurement gives an empty string.
 */
#include "platform/windows/utf16.h"

#include <climits>

#include "platform/windows/win32.h"

namespace corvantide::win32 {

std::wstring utf16FromUtf8(std::string_view text) {
  std::wstring wide;
  // The system call rejects a zero length and takes it as an int.
  if (text.empty() || text.size() > INT_MAX) return wide;
  const int size = static_cast<int>(text.size());
  // With an explicit length no terminator is counted: bytes C3 A9 give 1.
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return wide;
  wide.resize(static_cast<std::size_t>(count));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

std::string utf8FromUtf16(std::wstring_view text) {
  std::string bytes;
  if (text.empty() || text.size() > INT_MAX) return bytes;
  const int size = static_cast<int>(text.size());
  // Counts bytes: a surrogate pair, size 2, gives 4.
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(count));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), count, nullptr, nullptr);
  return bytes;
}

}  // namespace corvantide::win32
