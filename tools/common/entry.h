#pragma once
// The tools' entry point. Each tool defines toolMain; the platform's own main calls it with the
// command line's arguments (the program name left out) as UTF-8, however the platform passes them:
// on Windows from the wide command line, so a path in any language arrives whole, not in the
// ANSI code page with "?" for what that page lacks. Standard input is read as bytes on every
// platform (on Windows switched out of the C runtime's text mode), as a file is.
#include <string>
#include <vector>

int toolMain(const std::vector<std::string>& args);
