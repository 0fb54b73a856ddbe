// The file operations of platform/sim/host_files.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sim/host_files.h"

namespace corvantide::hostfiles {

host::FileState fileState(const char* path) {
  using host::FileState;
  struct stat info {};
  if (::stat(path, &info) == 0) return FileState::present;
  return (errno == ENOENT || errno == ENOTDIR) ? FileState::absent : FileState::unknown;
}

bool renameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace flag: a hard link also fails when `to` exists.
  if (::link(from, to) != 0) return false;
  ::unlink(from);
  return true;
}

bool readWholeFile(const char* path, host::ReadStorage& into) {
  // Opened without waiting, and only a regular file is read: opening a FIFO waits for a writer,
  // and a device may never end.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Read at the size the file has now, and on to its real end: it may change meanwhile.
  std::size_t room = static_cast<std::size_t>(info.st_size);
  char* data = into.resize(room);
  std::size_t filled = 0;
  for (;;) {
    if (filled == room) {
      char chunk[4096];
      const auto got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      room = filled + static_cast<std::size_t>(got);
      data = into.resize(room);
      std::memcpy(data + filled, chunk, static_cast<std::size_t>(got));
      filled = room;
      continue;
    }
    const auto got = ::read(fd, data + filled, room - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  into.resize(filled);
  return true;
}

bool writeWholeFile(const char* path, const char* data, std::size_t size) {
  // Written over from the start and then cut to its new size, not truncated first: ext4 flushes a
  // file truncated to zero and written again when it is closed, which costs milliseconds a load.
  // Opened without waiting, and only a regular file is written: a FIFO in the log's place would
  // block the open until a reader came (and a device takes what it is given), so both are
  // refused at once, as the log the plugin cannot write.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  bool written = true;
  for (std::size_t done = 0; written && done < size;) {
    const auto got = ::write(fd, data + done, size - done);
    written = got > 0;
    if (written) done += static_cast<std::size_t>(got);
  }
  written = written && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && written;
}

std::optional<host::FileStamp> fileStamp(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return std::nullopt;
  return host::FileStamp{static_cast<std::uint64_t>(info.st_size),
                         static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                             static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace corvantide::hostfiles
