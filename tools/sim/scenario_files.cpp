/*
 * Reads a scenario whole into memory under a size cap, and replaces or removes the configuration
 * file in the current folder. Both readers end in one loop, and the failures detected here come
 * back as text in the result. The configuration names are relative, so the working folder at the
 * time of the call decides which file changes.
 */
#include "tools/sim/scenario_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/common/paths.h"

namespace corvantide::simtool {

namespace fs = std::filesystem;

namespace {

const char configName[] = "Corvantide.ini";
const char configNew[] = "Corvantide.ini.sim-new";

std::string reason(int error) { return std::generic_category().message(error); }

// The last read normally falls short and sets the fail bit, yet gcount still gives its bytes, so
// only bad() counts as an error. After an error the text holds what was read so far.
ScenarioText readLimited(std::istream& in) {
  ScenarioText result;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    result.text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (result.text.size() > maxScenarioBytes) {
      result.error = "larger than " + std::to_string(maxScenarioBytes >> 20) + " MB";
      return result;
    }
  }
  if (in.bad()) result.error = "read error";
  return result;
}

}  // namespace

ScenarioText readScenarioFile(const std::string& utf8Path) {
  const auto path = tools::pathFromUtf8(utf8Path);
  std::error_code error;
  const auto status = fs::status(path, error);
  // A missing file can also set error, so its own message has to be chosen first.
  if (status.type() == fs::file_type::not_found) return {{}, "no such file"};
  if (error) return {{}, error.message()};
  if (status.type() == fs::file_type::directory) return {{}, "it is a folder"};
  if (status.type() != fs::file_type::regular) return {{}, "not a regular file"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {{}, "cannot open it"};
  return readLimited(file);
}

ScenarioText readScenarioStream(std::istream& in) { return readLimited(in); }

std::optional<std::string> replaceConfigFile(const std::string& text) {
  errno = 0;
  std::FILE* file = std::fopen(configNew, "wb");
  if (file == nullptr) return "cannot create " + std::string(configNew) + ": " + reason(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved at once, since fclose may change errno.
  const int writeError = errno;
  // Closing flushes the buffer, so a full disk may show up only here.
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  std::error_code ignored;
  if (!written || !closed) {
    fs::remove(configNew, ignored);
    return "cannot write " + std::string(configName) + ": " +
           reason(!written ? writeError : closeError);
  }
  std::error_code error;
  fs::rename(configNew, configName, error);
  if (error) {
    fs::remove(configNew, ignored);
    return "cannot replace " + std::string(configName) + ": " + error.message();
  }
  return std::nullopt;
}

std::optional<std::string> removeConfigFile() {
  std::error_code error;
  // fs::remove would delete an empty folder of this name without complaint.
  if (fs::is_directory(configName, error))
    return "cannot remove " + std::string(configName) + ": it is a folder";
  fs::remove(configName, error);
  if (error) return "cannot remove " + std::string(configName) + ": " + error.message();
  return std::nullopt;
}

}  // namespace corvantide::simtool
