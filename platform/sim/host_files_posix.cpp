// The file operations of platform/sim/host_files.h on POSIX systems.
#include "platform/sim/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

}  // namespace corvantide::hostfiles
