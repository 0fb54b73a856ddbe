#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "config/config_file.h"
#include "tools/check/checker.h"
#include "tools/check/messages.h"
#include "tools/common/console.h"
#include "tools/common/paths.h"

namespace corvantide::check {

namespace {

// The largest text read from standard input: a configuration file is about half a megabyte, and
// a pipe has no size to tell a mistake (a device, an endless program) by before reading.
constexpr std::size_t maxStdinBytes = std::size_t{1} << 30;

// Why a file the plugin would fail to read cannot be read, as the message's end.
std::string unreadableReason(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(tools::pathFromUtf8(path), error);
  if (status.type() == std::filesystem::file_type::not_found)
    return ": there is no such file; the plugin writes the default file there when the game "
           "starts and finds none";
  if (status.type() == std::filesystem::file_type::directory)
    return ": it is a folder; the plugin cannot read it either, and then loads no setting, no "
           "native and no call";
  errno = 0;
  if (std::FILE* file = tools::openFile(path, "rb")) std::fclose(file);
  const int reason = errno;
  return std::string(": ") + (reason != 0 ? std::strerror(reason) : "read error") +
         "; the plugin cannot read it either, and then loads no setting, no native and no call";
}

// The text to check, or the message that says why there is none.
struct Input {
  std::optional<std::string> text;
  std::string problem;
};

// Only a regular file is read: opening a FIFO blocks until a writer comes, and a device such as
// /dev/zero never ends. Both get an answer at once instead.
Input readFile(const std::string& path) {
  const auto shown = inQuotes(path);
  std::error_code error;
  const auto status = std::filesystem::status(tools::pathFromUtf8(path), error);
  const auto type = status.type();
  if (!error && type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::directory &&
      type != std::filesystem::file_type::not_found)
    return {std::nullopt, "cannot read " + shown +
                              ": it is not a regular file (a device, a pipe or a socket); the "
                              "plugin reads Corvantide.ini as a file"};
  // Opened as the platform names files (a path in any language), read as the plugin reads.
  if (std::FILE* file = tools::openFile(path, "rb")) {
    std::string text;
    const bool read = readConfigFile(file, text);
    std::fclose(file);
    if (read) return {std::move(text), {}};
  }
  return {std::nullopt, "cannot read " + shown + unreadableReason(path)};
}

Input readStandardInput(std::FILE* in) {
  std::string text;
  char buffer[1 << 16];
  while (const auto got = std::fread(buffer, 1, sizeof buffer, in)) {
    if (text.size() + got > maxStdinBytes)
      return {std::nullopt, "cannot read the standard input: it is larger than " +
                                std::to_string(maxStdinBytes >> 20) +
                                " MB, which no configuration file is"};
    text.append(buffer, got);
  }
  if (std::ferror(in)) return {std::nullopt, "cannot read the standard input: read error"};
  return {std::move(text), {}};
}

// Writes the report as it comes; a failed write stops the writing, not the check.
class StreamSink final : public ReportSink {
 public:
  StreamSink(std::FILE* out, std::string fileName, bool json)
      : out_(out), fileName_(std::move(fileName)), json_(json) {}

  void diagnostic(const Diagnostic& d) override {
    put(json_ ? jsonLine(fileName_, d) : textLine(fileName_, d));
  }
  void repeats(const Repeats& r) override {
    put(json_ ? jsonLine(fileName_, r) : textLine(fileName_, r));
  }
  void summary(const Summary& s) override {
    summary_ = s;
    put(json_ ? jsonLine(fileName_, s) : textLine(fileName_, s));
  }

  // True when every byte reached the output.
  bool finish() {
    if (std::fflush(out_) != 0 || std::ferror(out_)) failed_ = true;
    return !failed_;
  }
  const Summary& result() const { return summary_; }

 private:
  void put(const std::string& line) {
    if (failed_) return;
    errno = 0;
    if (!tools::writeText(out_, line)) failed_ = true;
  }

  std::FILE* out_;
  std::string fileName_;
  bool json_;
  bool failed_ = false;
  Summary summary_;
};

constexpr const char* usage =
    "usage: corvantide-check [--json] [FILE | -]\n"
    "Checks FILE (default ./Corvantide.ini; - reads standard input) the way the plugin reads it\n"
    "and prints one diagnostic per problem, FILE:LINE:COLUMN: error|warning|note: message (what\n"
    "is wrong, what the plugin does, what to write), what explains more on an indented line after\n"
    "it, then a summary. After 10 of one kind in one list, the rest are counted (\"and 12 more\n"
    "lines like this\").\n"
    "  --json   one JSON object per line instead: each diagnostic (its detail a field of its own),"
    "\n"
    "           then the summary\n"
    "Exit status: 0 no error or warning, 1 warnings only, 2 errors (or the file cannot be read,\n"
    "or the report cannot be written).\n"
    "The file is only read, never written.\n";

int checkCommand(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                 std::FILE* err) {
  bool json = false;
  bool optionsDone = false;
  std::optional<std::string> path;
  for (const auto& arg : args) {
    if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && (arg == "-h" || arg == "--help")) {
      tools::writeText(out, usage);
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 2;
    } else if (!optionsDone && arg == "--json") {
      json = true;
    } else if (!optionsDone && arg.size() > 1 && arg.front() == '-') {
      tools::writeText(err, "corvantide-check: unknown option " + inQuotes(arg) + "\n" + usage);
      return 2;
    } else if (path) {
      tools::writeText(err, std::string("corvantide-check: one file at a time\n") + usage);
      return 2;
    } else {
      path = arg;
    }
  }
  const bool standardInput = path && *path == "-";
  const auto display = standardInput ? std::string("<stdin>") : path.value_or("Corvantide.ini");
  const auto input = standardInput ? readStandardInput(in) : readFile(path.value_or(configPath));
  StreamSink sink(out, display, json);
  if (input.text) {
    checkText(*input.text, sink);
  } else {
    Summary summary;
    summary.errors = 1;
    sink.diagnostic({Severity::error, 0, 0, input.problem, {}});
    sink.summary(summary);
  }
  if (!sink.finish()) {
    const int reason = errno;
    tools::writeText(err, std::string("corvantide-check: cannot write the report") +
                              (reason ? ": " : "") + (reason ? std::strerror(reason) : "") + "\n");
    return 2;
  }
  return exitStatus(sink.result());
}

}  // namespace

int runCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return runCheck(args, stdin, out, err);
}

int runCheck(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err) {
  try {
    return checkCommand(args, in, out, err);
  } catch (const std::bad_alloc&) {
    // Said without allocating: there may be nothing left to allocate with.
    std::fflush(out);
    std::fputs(
        "corvantide-check: out of memory: the check stopped before its end, so its report is "
        "incomplete; close other programs and check again\n",
        err);
    return 2;
  }
}

}  // namespace corvantide::check
