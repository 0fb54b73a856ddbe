#include "platform/windows/win32_files.h"

#include <cstring>

#include "platform/windows/win32.h"

namespace corvantide::win32 {

host::FileState stateFromAttributes(unsigned long attributes, unsigned long error) {
  using host::FileState;
  if (attributes != INVALID_FILE_ATTRIBUTES) return FileState::present;
  // Only a plain "not there" may lead to writing a file; access denied, a bad name, a device
  // error and the like could hide a file that is there.
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileState::absent
                                                                          : FileState::unknown;
}

host::FileState fileState(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return stateFromAttributes(attributes,
                             attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0);
}

bool renameNoReplace(const char* from, const char* to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything exists at `to`.
  return MoveFileExA(from, to, 0) != 0;
}

bool readWholeFile(const char* path, host::ReadStorage& into) {
  // Shared as the C library opens a file, so an editor holding it open does not stop the read.
  // A folder does not open this way, and only a disk file is read (no device, no pipe).
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  struct Closer {
    HANDLE file;
    ~Closer() { CloseHandle(file); }
  } closer{file};
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0)
    return false;
  // Read at the size the file has now, and on to its real end: it may change meanwhile.
  auto room = static_cast<std::size_t>(size.QuadPart);
  char* data = into.resize(room);
  std::size_t filled = 0;
  for (;;) {
    char chunk[4096];
    const bool inChunk = filled == room;
    const DWORD wanted =
        inChunk ? DWORD{sizeof chunk}
                : (room - filled > 0x10000000 ? 0x10000000 : static_cast<DWORD>(room - filled));
    DWORD got = 0;
    if (ReadFile(file, inChunk ? chunk : data + filled, wanted, &got, nullptr) == 0) return false;
    if (got == 0) break;
    if (inChunk) {
      room = filled + got;
      data = into.resize(room);
      std::memcpy(data + filled, chunk, got);
    }
    filled += got;
  }
  into.resize(filled);
  return true;
}

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  // Written over from the start and then cut to its new size (SetEndOfFile), as on POSIX.
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  while (written && size > 0) {
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    written = WriteFile(file, data, chunk, &done, nullptr) != 0 && done == chunk;
    data += chunk;
    size -= chunk;
  }
  written = written && SetEndOfFile(file) != 0;
  return CloseHandle(file) != 0 && written;
}

std::optional<host::FileStamp> fileStamp(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) == 0) return std::nullopt;
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  return host::FileStamp{
      join(data.nFileSizeHigh, data.nFileSizeLow),
      join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace corvantide::win32
