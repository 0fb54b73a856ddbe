#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "config/config_file.h"
#include "tools/check/checker.h"
#include "tools/check/messages.h"

namespace corvantide::check {

namespace {

Report unreadableFile(const std::string& path) {
  std::string message = "cannot read " + inQuotes(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    message +=
        ": there is no such file; the plugin writes the default file there when the "
        "game starts and finds none";
  } else if (status.type() == std::filesystem::file_type::directory) {
    message +=
        ": it is a folder; the plugin cannot read it either, and then loads no setting, "
        "no native and no call";
  } else {
    errno = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) std::fclose(file);
    const int reason = errno;
    message += std::string(": ") + (reason != 0 ? std::strerror(reason) : "read error") +
               "; the plugin cannot read it either, and then loads no setting, no native and "
               "no call";
  }
  Report report;
  report.diagnostics.push_back({Severity::error, 0, 0, message});
  report.summary.errors = 1;
  return report;
}

constexpr const char* usage =
    "usage: corvantide-check [--json] [FILE]\n"
    "Checks FILE (default ./Corvantide.ini) the way the plugin reads it and prints one\n"
    "diagnostic per problem, FILE:LINE:COLUMN: error|warning|note: message, then a summary.\n"
    "  --json   one JSON object per line instead: each diagnostic, then the summary\n"
    "Exit status: 0 no error or warning, 1 warnings only, 2 errors (or the file cannot be read).\n"
    "The file is only read, never written.\n";

}  // namespace

int runCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool json = false;
  bool optionsDone = false;
  std::optional<std::string> path;
  for (const auto& arg : args) {
    if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && (arg == "-h" || arg == "--help")) {
      std::fputs(usage, out);
      return 0;
    } else if (!optionsDone && arg == "--json") {
      json = true;
    } else if (!optionsDone && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(err, "corvantide-check: unknown option %s\n%s", inQuotes(arg).c_str(), usage);
      return 2;
    } else if (path) {
      std::fprintf(err, "corvantide-check: one file at a time\n%s", usage);
      return 2;
    } else {
      path = arg;
    }
  }
  const auto display = path.value_or("Corvantide.ini");
  const auto text = readConfigFile(path.value_or(configPath));
  const auto report = text ? checkText(*text) : unreadableFile(path.value_or(configPath));
  const auto output = json ? formatJson(display, report) : formatText(display, report);
  std::fwrite(output.data(), 1, output.size(), out);
  std::fflush(out);
  return exitStatus(report);
}

}  // namespace corvantide::check
