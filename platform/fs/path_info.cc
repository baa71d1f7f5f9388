/*
 * Turns one statx result into FileAttributeData, and the errno of a failed path call into a last
 * error. QueryPathInfo only returns its errno, so a caller can act on it without recording
 * anything, as a directory search does for entries that have vanished.
 */
#include "platform/fs/path_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/time/file_time.h"

namespace zun::platform::detail {
namespace {

std::uint64_t ToFileTime(const statx_timestamp& t) noexcept {
  return FileTimeFromUnixTime(t.tv_sec, t.tv_nsec);
}

// Expects `st` to describe the link itself; after a followed stat the link branch is not taken.
// The second stat follows the link, and its failure on a dangling one leaves the reparse point bit
// alone.
std::uint32_t AttributesOf(int dir_fd, const char* path, const struct statx& st) noexcept {
  const mode_t mode = st.stx_mode;
  if (S_ISDIR(mode)) return kFileAttributeDirectory;
  if (S_ISLNK(mode)) {
    struct stat target;
    const bool to_directory = ::fstatat(dir_fd, path, &target, 0) == 0 && S_ISDIR(target.st_mode);
    return kFileAttributeReparsePoint | (to_directory ? kFileAttributeDirectory : 0);
  }
  if (!S_ISREG(mode)) return kFileAttributeDevice;
  // 0444 has no write bit for owner, group or others and is read-only; 0644 keeps 0200 and is
  // normal.
  return (mode & 0222) == 0 ? kFileAttributeReadonly : kFileAttributeNormal;
}

// The parent directory of `path`: everything before its last separator
// (trailing separators ignored), "/" for a top-level name, "." for a bare one.
std::string ParentOf(const char* path) {
  // "/a/b//" is trimmed to "/a/b" and gives "/a"; "/" keeps its only character and is its own
  // parent.
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace

int QueryPathInfo(int dir_fd, const char* path, bool follow, FileAttributeData* info) noexcept {
  struct statx st;
  const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::statx(dir_fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return errno;
  info->attributes = AttributesOf(dir_fd, path, st);
  // Asking for the birth time does not guarantee it; the returned mask says whether it was filled
  // in.
  info->times.creation = ToFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
  info->times.last_access = ToFileTime(st.stx_atime);
  info->times.last_write = ToFileTime(st.stx_mtime);
  info->size = S_ISREG(st.stx_mode) ? st.stx_size : 0;
  return 0;
}

std::uint32_t RecordPathError(int errno_value, const char* path) noexcept {
  if (errno_value == ENOENT && path) {
    bool parent_is_directory = false;
    try {
      struct stat parent;
      // stat follows links, so a parent that is a link to a directory counts as a directory.
      parent_is_directory = ::stat(ParentOf(path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
    } catch (...) {
      // No memory for the parent's path: report the plainer "not found".
      parent_is_directory = true;
    }
    const std::uint32_t error = parent_is_directory ? kErrorFileNotFound : kErrorPathNotFound;
    SetLastError(error);
    return error;
  }
  return SetLastErrorFromErrno(errno_value);
}

}  // namespace zun::platform::detail
