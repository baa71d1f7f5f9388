/*
 * Answers attribute, size and time queries through one detail::QueryPathInfo call each, and hands
 * the errno of a failure to detail::RecordPathError. Each result is built in a local and copied
 * out after success, which keeps the caller's struct untouched on failure.
 */
#include "platform/fs/file_attributes.h"

#include <fcntl.h>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {

std::uint32_t GetFileAttributes(const char* path) noexcept {
  FileAttributeData data;
  return GetFileAttributesEx(path, &data) ? data.attributes : kInvalidFileAttributes;
}

bool GetFileAttributesEx(const char* path, FileAttributeData* data) noexcept {
  if (!path || !data) return FailWith(kErrorInvalidParameter);
  FileAttributeData info;
  if (int err = detail::QueryPathInfo(AT_FDCWD, path, /*follow=*/false, &info)) {
    detail::RecordPathError(err, path);
    return false;
  }
  *data = info;
  return true;
}

bool GetFileTimes(const char* path, FileTimes* times) noexcept {
  if (!path || !times) return FailWith(kErrorInvalidParameter);
  FileAttributeData info;
  // Because the link is followed, a dangling link fails here although GetFileAttributes answers
  // for it.
  if (int err = detail::QueryPathInfo(AT_FDCWD, path, /*follow=*/true, &info)) {
    detail::RecordPathError(err, path);
    return false;
  }
  *times = info.times;
  return true;
}

}  // namespace zun::platform
