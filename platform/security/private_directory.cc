#include "platform/security/private_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {

bool GiveDirectoryToCurrentUser(const char* path) noexcept {
  if (!path) return FailWith(kErrorInvalidParameter);
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    // A link in the directory's place answers "not a directory" to this
    // open; it is told apart so that the caller learns why.
    struct stat info{};
    if (error == ENOTDIR && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) error = ELOOP;
    detail::RecordPathError(error, path);
    return false;
  }
  const bool done = ::fchown(fd, ::geteuid(), ::getegid()) == 0 && ::fchmod(fd, 0700) == 0;
  if (!done) SetLastErrorFromErrno(errno);
  ::close(fd);
  return done;
}

}  // namespace zun::platform
