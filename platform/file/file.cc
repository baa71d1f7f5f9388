#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"
#include "platform/random/random.h"

namespace zun::platform {
namespace {

int Fd(FileDescriptor file) noexcept { return static_cast<int>(file); }

bool IsOpen(int fd) noexcept { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

// A descriptor that is open but lacks the access a call needs fails with
// EBADF (or EINVAL for ftruncate); the original platform calls that "access
// denied" and keeps "invalid handle" for a handle that is not open.
bool FailOnDescriptor(int fd, int errno_value) noexcept {
  if ((errno_value == EBADF || errno_value == EINVAL) && IsOpen(fd))
    return FailWith(kErrorAccessDenied);
  SetLastErrorFromErrno(errno_value);
  return false;
}

int OpenFlags(std::uint32_t access) noexcept {
  const bool read = access & kGenericRead;
  const bool write = access & kGenericWrite;
  // O_NONBLOCK keeps the open of a FIFO without a peer from blocking; it is
  // cleared again once the file is open. O_NOCTTY: a terminal opened as a
  // file never becomes the process's controlling terminal.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (read && write) return flags | O_RDWR;
  if (write) return flags | O_WRONLY;
  return flags | O_RDONLY;
}

// Takes the share lock without waiting; EINTR is retried. A file system
// without flock support gives no sharing protection rather than no file.
bool TakeShareLock(int fd, std::uint32_t share) noexcept {
  const bool exclusive = !(share & (kFileShareRead | kFileShareWrite));
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return true;
}

FileDescriptor Fail(int fd, std::uint32_t error) noexcept {
  ::close(fd);
  SetLastError(error);
  return kInvalidFile;
}

FileDescriptor FailFromErrno(int fd, int errno_value) noexcept {
  ::close(fd);
  SetLastErrorFromErrno(errno_value);
  return kInvalidFile;
}

int OpenOnce(const char* path, int flags, mode_t mode) noexcept {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens `path` as `disposition` asks and notes whether this open made the
// file. On Windows a creating open and its share check are one step, so no
// one else can hold a file its creator has not opened yet; here another
// process can take its share lock between the two, and the creator must
// know the file is its own to wait that out rather than fail and leave an
// empty file behind. Opens that may create therefore try an exclusive
// creation first; a file that comes and goes between the two tries gives
// up the knowledge after a few rounds, not the open.
int OpenPath(const char* path, int flags, mode_t mode, std::uint32_t disposition,
             bool& made) noexcept {
  made = false;
  if (disposition == kCreateNew) {
    const int fd = OpenOnce(path, flags | O_CREAT | O_EXCL, mode);
    made = fd >= 0;
    return fd;
  }
  if (disposition != kOpenAlways && disposition != kCreateAlways) return OpenOnce(path, flags, mode);
  for (int round = 0; round < 8; ++round) {
    int fd = OpenOnce(path, flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      made = true;
      return fd;
    }
    if (errno != EEXIST) return fd;
    fd = OpenOnce(path, flags, mode);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  // A dangling symbolic link, or a file removed and made again each time:
  // the target is created through the link, as a plain open would.
  return OpenOnce(path, flags | O_CREAT, mode);
}

}  // namespace

FileDescriptor CreateFile(const char* path, std::uint32_t access, std::uint32_t share,
                          std::uint32_t disposition, std::uint32_t flags_and_attributes) noexcept {
  if (!path) {
    SetLastError(kErrorInvalidParameter);
    return kInvalidFile;
  }
  const bool writable = access & kGenericWrite;
  int flags = OpenFlags(access);
  bool truncate = false;
  switch (disposition) {
    case kCreateNew:
      break;
    case kCreateAlways:
      truncate = true;
      break;
    case kOpenExisting:
      break;
    case kOpenAlways:
      break;
    case kTruncateExisting:
      if (!writable) {
        SetLastError(kErrorInvalidParameter);
        return kInvalidFile;
      }
      truncate = true;
      break;
    default:
      SetLastError(kErrorInvalidParameter);
      return kInvalidFile;
  }
  // Truncation waits until the share lock is held, so that an open refused
  // for sharing has not already emptied the file of the one holding it. A
  // handle that cannot write has to truncate while opening.
  if (truncate && !writable) flags |= O_TRUNC;
  const mode_t mode = (flags_and_attributes & kFileAttributeReadonly) ? 0444 : 0666;

  bool made = false;
  const int fd = OpenPath(path, flags, mode, disposition, made);
  if (fd < 0) {
    if (errno == EEXIST) {
      SetLastError(kErrorFileExists);
    } else {
      detail::RecordPathError(errno, path);
    }
    return kInvalidFile;
  }

  struct stat st;
  if (::fstat(fd, &st) != 0) return FailFromErrno(fd, errno);
  // A directory is not a file, whatever the access asked for.
  if (S_ISDIR(st.st_mode)) return Fail(fd, kErrorAccessDenied);
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return FailFromErrno(fd, errno);
  if (!TakeShareLock(fd, share)) {
    if (!made) return Fail(fd, kErrorSharingViolation);
    // This open made the file, so the conflict is another process probing
    // it for a moment. Wait that out; a file that stays held is removed
    // again, so a refused creation leaves nothing behind.
    bool taken = false;
    for (int attempt = 0; attempt < 100 && !taken; ++attempt) {
      ::usleep(1000);
      taken = TakeShareLock(fd, share);
    }
    if (!taken) {
      ::unlink(path);
      return Fail(fd, kErrorSharingViolation);
    }
  }
  if (truncate && writable && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
    return FailFromErrno(fd, errno);

  if (flags_and_attributes & kFileFlagSequentialScan) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  } else if (flags_and_attributes & kFileFlagRandomAccess) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  }
  return static_cast<FileDescriptor>(fd);
}

bool ReadFile(FileDescriptor file, void* buffer, std::uint32_t count,
              std::uint32_t* done) noexcept {
  if (!buffer && count != 0) return FailWith(kErrorInvalidParameter);
  const int fd = Fd(file);
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailOnDescriptor(fd, errno);
  if (done) *done = static_cast<std::uint32_t>(n);
  return true;
}

bool WriteFile(FileDescriptor file, const void* buffer, std::uint32_t count,
               std::uint32_t* done) noexcept {
  if (!buffer && count != 0) return FailWith(kErrorInvalidParameter);
  const int fd = Fd(file);
  ssize_t n;
  do {
    n = ::write(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailOnDescriptor(fd, errno);
  if (done) *done = static_cast<std::uint32_t>(n);
  return true;
}

bool SetFilePointer(FileDescriptor file, std::int64_t distance, std::uint32_t origin,
                    std::uint64_t* position) noexcept {
  int whence;
  switch (origin) {
    case kFileBegin:
      whence = SEEK_SET;
      break;
    case kFileCurrent:
      whence = SEEK_CUR;
      break;
    case kFileEnd:
      whence = SEEK_END;
      break;
    default:
      return FailWith(kErrorInvalidParameter);
  }
  const off_t at = ::lseek(Fd(file), static_cast<off_t>(distance), whence);
  if (at < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (position) *position = static_cast<std::uint64_t>(at);
  return true;
}

bool GetFileSize(FileDescriptor file, std::uint64_t* size) noexcept {
  if (!size) return FailWith(kErrorInvalidParameter);
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool SetEndOfFile(FileDescriptor file) noexcept {
  const int fd = Fd(file);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  int rc;
  do {
    rc = ::ftruncate(fd, at);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return FailOnDescriptor(fd, errno);
  return true;
}

bool FlushFileBuffers(FileDescriptor file) noexcept {
  if (::fsync(Fd(file)) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool CloseFile(FileDescriptor file) noexcept {
  // Linux releases the descriptor even when close reports EINTR or EIO, so
  // it is never retried: the number may already belong to another file.
  if (::close(Fd(file)) != 0 && errno != EINTR) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

namespace {

// The fixed first suffix of FixNextTemporaryNameForTesting, empty when none.
thread_local char fixed_suffix[8] = {};

bool DrawSuffix(char (&suffix)[7]) noexcept {
  if (fixed_suffix[0]) {
    std::memcpy(suffix, fixed_suffix, 6);
    suffix[6] = 0;
    fixed_suffix[0] = 0;
    return true;
  }
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint8_t bytes[6];
  if (!FillRandom(bytes, sizeof bytes)) return false;
  for (int i = 0; i < 6; ++i) suffix[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
  suffix[6] = 0;
  return true;
}

}  // namespace

FileDescriptor CreateTemporaryFile(const char* directory, const char* prefix,
                                   std::string* path) noexcept {
  if (!path || !prefix) {
    SetLastError(kErrorInvalidParameter);
    return kInvalidFile;
  }
  try {
    std::string base = directory ? directory : "";
    if (base.empty()) {
      const char* tmpdir = std::getenv("TMPDIR");
      base = tmpdir && *tmpdir ? tmpdir : P_tmpdir;
    }
    if (base.back() != '/') base += '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[7];
      if (!DrawSuffix(suffix)) return kInvalidFile;
      std::string name = base + prefix + suffix;
      // O_EXCL with O_CREAT never follows a link at the name, dangling or not.
      const int fd = OpenOnce(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        *path = std::move(name);
        return static_cast<FileDescriptor>(fd);
      }
      if (errno != EEXIST) {
        // With O_CREAT only a directory can be missing.
        if (errno == ENOENT) SetLastError(kErrorPathNotFound);
        else SetLastErrorFromErrno(errno);
        return kInvalidFile;
      }
    }
    SetLastError(kErrorFileExists);
    return kInvalidFile;
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return kInvalidFile;
  }
}

void FixNextTemporaryNameForTesting(const char* suffix) noexcept {
  std::memset(fixed_suffix, 0, sizeof fixed_suffix);
  if (suffix) std::strncpy(fixed_suffix, suffix, 6);
}

}  // namespace zun::platform
