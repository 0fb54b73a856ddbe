#pragma once
// The console habits of a player's platform, for the tools' main functions. On Windows the
// output is UTF-8 with CR LF line ends when it goes to a file or a pipe; a console window gets it
// through the console's wide call, so text that is not ASCII reads right in every console (the
// C runtime's byte stream ignores the console's code page in some of them); and a tool started
// from Explorer (alone in a console window of its own) waits for Enter before the window closes.
// Elsewhere the output is the bytes as they are, and the pause does nothing.
#include <cstdio>
#include <string_view>

namespace corvantide::tools {

// Call first thing in main: from here on std::cout and std::cerr go to the console window, when
// they are one, through writeText.
void prepareConsole();
// Call last thing before main returns.
void pauseIfOwnWindow();
// Writes UTF-8 text to `stream`: to a console window (standard output or error) as characters,
// to anything else as the bytes ("\n" is CR LF on Windows either way). False when it cannot.
bool writeText(std::FILE* stream, std::string_view text);

}  // namespace corvantide::tools
