#pragma once
// UTF-8 text to the UTF-16 of Windows' wide calls and back. A player's folders are named in any
// language, and the ANSI code page holds only some of them; the wide calls hold them all.
#include <string>
#include <string_view>

namespace corvantide::win32 {

// Bytes that are not UTF-8 become U+FFFD, as the system converts them.
std::wstring utf16FromUtf8(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::wstring_view text);

}  // namespace corvantide::win32
