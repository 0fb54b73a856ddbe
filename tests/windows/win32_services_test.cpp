// The Win32 half of the host seam on a real Windows file system and keyboard layout (under Wine):
// what the existence test calls absent, that the rename never replaces, and the key look-up.
#include <fstream>
#include <iterator>
#include <string>

#include "host/host.h"
#include "platform/windows/win32.h"
#include "tests/windows/checks.h"

namespace {

using corvantide::host::FileState;

// The temporary stream closes at the end of the statement, so the text is on file and no handle
// stays open when the renames run.
void writeText(const char* path, const char* text) {
  std::ofstream(path, std::ios::binary) << text;
}
// A file that cannot be opened reads as an empty string, so a comparison with the expected text
// fails instead of passing unnoticed.
std::string readText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The steps share one set of files and depend on their order: the look-ups and the refused renames
// need file.txt in place, and the last rename takes it away.
int main(int argc, char** argv) {
  corvantide::test::Checks checks(argc > 1 && std::string(argv[1]) == "--verbose");
  using corvantide::host::fileState;
  using corvantide::host::keyScan;
  using corvantide::host::renameNoReplace;

  // A scratch folder inside the working folder, emptied first.
  const char* folder = "services";
  // A moved.txt left by an earlier run would take the name that the last rename needs free. Failed
  // deletes are ignored, since a first run has nothing to delete.
  for (const char* leftover : {"services\\file.txt", "services\\moved.txt", "services\\other.txt"})
    DeleteFileA(leftover);
  RemoveDirectoryA("services\\dir");
  // The parent comes first because CreateDirectoryA makes only the last folder of a path.
  CreateDirectoryA(folder, nullptr);
  CreateDirectoryA("services\\dir", nullptr);
  writeText("services\\file.txt", "new");
  // The text differs from file.txt's, so a rename that replaced this file would show as "new"
  // here.
  writeText("services\\other.txt", "players' own");

  struct Case {
    const char* path;
    FileState expected;
    const char* what;
  };
  // Windows has separate errors for a missing file and a missing folder on the way to it; both
  // must come out as absent.
  const Case cases[] = {
      {"services\\file.txt", FileState::present, "a file is present"},
      {"services\\dir", FileState::present, "a folder is present"},
      {"services\\missing.ini", FileState::absent, "a missing file is absent"},
      {"services\\nofolder\\x.ini", FileState::absent, "a file in a missing folder is absent"},
      {"services\\bad<name>.ini", FileState::unknown,
       "a name Windows refuses is unknown, not absent"},
  };
  for (const auto& c : cases) {
    const auto state = fileState(c.path);
    checks.expect(state == c.expected, c.what,
                  std::string(c.path) + " gave " + std::to_string(static_cast<int>(state)) +
                      " (GetLastError " + std::to_string(GetLastError()) + ")");
  }

  checks.expect(!renameNoReplace("services\\file.txt", "services\\other.txt") &&
                    readText("services\\other.txt") == "players' own" &&
                    readText("services\\file.txt") == "new",
                "the rename does not replace an existing file, and leaves both as they were");
  checks.expect(!renameNoReplace("services\\file.txt", "services\\dir") &&
                    readText("services\\file.txt") == "new",
                "the rename does not replace a folder");
  // This runs last because it uses up file.txt.
  checks.expect(renameNoReplace("services\\file.txt", "services\\moved.txt") &&
                    readText("services\\moved.txt") == "new" &&
                    fileState("services\\file.txt") == FileState::absent,
                "the rename gives the file a free name");

  // The US layout of a fresh Wine prefix.
  checks.expect((keyScan('k') & 0xFF) == 0x4B && (keyScan('K') & 0xFF) == 0x4B,
                "k and K are the K key (0x4B)");
  // The mask drops everything above the low byte, which is compared with the key code; for a digit
  // that equals its ASCII code.
  checks.expect((keyScan('7') & 0xFF) == 0x37, "7 is the 7 key (0x37)");
  return checks.finish();
}
