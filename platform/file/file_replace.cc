#include "platform/file/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {
namespace {

// The directory part of `path` ("." for a bare name).
std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<std::size_t>(slash - path));
}

void SyncDirectoryOf(const char* path) noexcept {
  try {
    const std::string directory = DirectoryOf(path);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename is done whatever this answers; a file system that cannot
    // sync directories gives no stronger guarantee.
    (void)::fsync(fd);
    ::close(fd);
  } catch (...) {
  }
}

}  // namespace

bool ReplaceFileByRename(const char* from, const char* to) noexcept {
  if (!from || !to) return FailWith(kErrorInvalidParameter);
  struct stat replaced;
  if (::stat(to, &replaced) == 0) {
    if (S_ISDIR(replaced.st_mode)) return FailWith(kErrorAccessDenied);
    if (S_ISREG(replaced.st_mode) && ::chmod(from, replaced.st_mode & 07777) != 0) {
      detail::RecordPathError(errno, from);
      return false;
    }
  }
  if (::rename(from, to) != 0) {
    const int error = errno;
    // ENOENT names either path; the source is the one to blame when it is
    // the one missing.
    if (error == ENOENT && ::access(from, F_OK) != 0) {
      detail::RecordPathError(error, from);
    } else {
      detail::RecordPathError(error, to);
    }
    return false;
  }
  SyncDirectoryOf(to);
  return true;
}

}  // namespace zun::platform
