#pragma once
// The console habits of a player's platform, for the tools' main functions. On Windows the
// output is UTF-8 with CR LF line ends, and a tool started from Explorer (alone in a console
// window of its own) waits for Enter before the window closes. Elsewhere both do nothing.
namespace corvantide::tools {

// Call first thing in main.
void prepareConsole();
// Call last thing before main returns.
void pauseIfOwnWindow();

}  // namespace corvantide::tools
