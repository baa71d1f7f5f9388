#include "platform/dir_watch/dir_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/path_info.h"

namespace zun::platform {
namespace {

// IN_DELETE: a name unlinked from the directory; a writer ends by unlinking
// its lock file. Renames (IN_MOVED_FROM) are not asked for. Creations are,
// and dropped when read: the kernel folds a record into the one queued just
// before when both are equal, so two writes whose lock removals met unread
// would be told as one, were the lock's creation not recorded between them.
constexpr std::uint32_t kWatchMask = IN_DELETE | IN_CREATE | IN_ONLYDIR;

void CloseQuietly(int fd) noexcept {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::Create() noexcept {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) {
    SetLastError(errno == ENOMEM ? kErrorNotEnoughMemory : kErrorTooManyOpenFiles);
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    SetLastError(errno == ENOMEM ? kErrorNotEnoughMemory : kErrorTooManyOpenFiles);
    CloseQuietly(inotify);
    return nullptr;
  }
  std::unique_ptr<DirectoryWatcher> watcher(new (std::nothrow) DirectoryWatcher(inotify, wake));
  if (!watcher) {
    SetLastError(kErrorNotEnoughMemory);
    CloseQuietly(inotify);
    CloseQuietly(wake);
  }
  return watcher;
}

DirectoryWatcher::~DirectoryWatcher() {
  // Closing the descriptor drops every watch with it.
  CloseQuietly(inotify_);
  CloseQuietly(wake_);
}

int DirectoryWatcher::AddWatch(const char* path) noexcept {
  if (!path) return FailWith(kErrorInvalidParameter), -1;
  const int watch = ::inotify_add_watch(inotify_, path, kWatchMask);
  if (watch >= 0) return watch;
  switch (errno) {
    case ENOTDIR:
      // IN_ONLYDIR refuses anything but a directory at the end; a file on
      // the way is a missing path.
      if (::access(path, F_OK) == 0) return FailWith(kErrorDirectory), -1;
      break;
    case ENOSPC:  // the user's watches are used up
    case ENOMEM:
      return FailWith(kErrorNotEnoughMemory), -1;
    default:
      break;
  }
  detail::RecordPathError(errno, path);
  return -1;
}

bool DirectoryWatcher::RemoveWatch(int watch) noexcept {
  if (::inotify_rm_watch(inotify_, watch) != 0) return FailWith(kErrorInvalidParameter);
  return true;
}

void DirectoryWatcher::Wake() noexcept {
  const std::uint64_t one = 1;
  // Fails only when the counter is at its maximum, which still wakes.
  while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

DirectoryWait DirectoryWatcher::Wait(std::uint32_t timeout_ms) noexcept {
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
  const int timeout = timeout_ms == 0xFFFFFFFFu ? -1
                      : timeout_ms > 0x7FFFFFFFu ? 0x7FFFFFFF
                                                 : static_cast<int>(timeout_ms);
  int ready;
  do {
    ready = ::poll(fds, 2, timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    SetLastErrorFromErrno(errno);
    return DirectoryWait::kFailed;
  }
  if (ready == 0) return DirectoryWait::kTimeout;
  if (fds[0].revents & POLLIN) return DirectoryWait::kChanged;
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    return DirectoryWait::kWoken;
  }
  // POLLERR or POLLNVAL: the descriptors are broken.
  SetLastError(kErrorInvalidHandle);
  return DirectoryWait::kFailed;
}

bool DirectoryWatcher::ReadChanges(DirectoryChanges& changes) noexcept {
  // Room for at least one event with the longest name.
  alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
  try {
    for (;;) {
      const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        SetLastErrorFromErrno(errno);
        return false;
      }
      if (got == 0) return true;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof(inotify_event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        if (at > got) break;  // the kernel never cuts an event; guard anyway
        if (event.mask & IN_Q_OVERFLOW) {
          changes.overflowed = true;
          continue;
        }
        if (!(event.mask & IN_DELETE) || (event.mask & IN_ISDIR) || event.len == 0) continue;
        const std::size_t length = ::strnlen(name, event.len);
        if (length == 0) continue;
        changes.removed.push_back({event.wd, std::string(name, length)});
      }
    }
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
}

int DirectoryWatcher::KernelWatchCount() const noexcept {
  try {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(inotify_));
    if (!info) return -1;
    int count = 0;
    for (std::string line; std::getline(info, line);)
      if (line.rfind("inotify wd:", 0) == 0) ++count;
    return count;
  } catch (...) {
    return -1;
  }
}

}  // namespace zun::platform
