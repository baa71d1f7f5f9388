#include "platform/fs/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {

bool CreateDirectory(const char* path, std::uint32_t mode) noexcept {
  if (!path) return FailWith(kErrorInvalidParameter);
  if (::mkdir(path, static_cast<mode_t>(mode & 07777)) != 0) {
    // mkdir reports a missing parent as ENOENT; for the one directory asked
    // for that is always "path not found".
    if (errno == ENOENT) return FailWith(kErrorPathNotFound);
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool DeleteFile(const char* path) noexcept {
  if (!path) return FailWith(kErrorInvalidParameter);
  if (::unlink(path) != 0) {
    detail::RecordPathError(errno, path);
    return false;
  }
  return true;
}

}  // namespace zun::platform
