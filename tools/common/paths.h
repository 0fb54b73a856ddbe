#pragma once
// Paths in the tools are UTF-8 text, as the player named them. These turn one into the platform's
// own path and back (on Windows, UTF-16 for the wide calls; elsewhere the bytes themselves), so
// every open, test and change of folder reaches the file the player meant.
#include <cstdio>
#include <filesystem>
#include <string>

namespace corvantide::tools {

std::filesystem::path pathFromUtf8(const std::string& path);
std::string utf8FromPath(const std::filesystem::path& path);
// std::fopen for a UTF-8 path.
std::FILE* openFile(const std::string& path, const char* mode);

}  // namespace corvantide::tools
