#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

#include "platform/errors/win32_error.h"
#include "platform/registry/registry_text.h"

namespace zun::platform::detail {
namespace {

std::uint32_t ErrorFromErrno(int errno_value) {
  const std::uint32_t error = Win32ErrorFromErrno(errno_value);
  return error == kErrorSuccess ? kErrorGenFailure : error;
}

// Creates `directory` and its missing parents, private to the user: they
// hold the user's settings.
int MakeDirectories(const std::string& directory) {
  for (std::size_t pos = 1; pos <= directory.size(); ++pos) {
    if (pos != directory.size() && directory[pos] != '/') continue;
    const std::string prefix = directory.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

RegistryStore::Stamp RegistryStore::StampOf(const struct stat& info) {
  Stamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified_ns = Nanoseconds(info.st_mtim);
  stamp.changed_ns = Nanoseconds(info.st_ctim);
  return stamp;
}

RegistryStore::Lock::~Lock() {
  if (fd >= 0) ::close(fd);  // closing the only descriptor releases the flock
}

RegistryStore::RegistryStore(std::string root_name, std::string file_name)
    : root_name_(std::move(root_name)), file_name_(std::move(file_name)) {}

RegistryStore::~RegistryStore() { CloseHeld(); }

void RegistryStore::CloseHeld() {
  if (held_fd_ >= 0) ::close(held_fd_);
  held_fd_ = -1;
}

const RegistryNode& RegistryStore::View() {
  if (!served_.graft) return *root_;
  std::string stamp = served_.stamp();
  if (!served_root_ || served_generation_ != generation_ || stamp != served_stamp_) {
    std::unique_ptr<RegistryNode> view = root_->Clone();
    served_.graft(*view);
    // Handles opened on served keys keep working across the rebuild.
    if (served_root_) view->AdoptIds(*served_root_);
    served_root_ = std::move(view);
    served_generation_ = generation_;
    served_stamp_ = std::move(stamp);
  }
  return *served_root_;
}

void RegistryStore::SetDirectory(std::string directory) {
  CloseHeld();
  root_.reset();
  served_root_.reset();
  stamp_ = Stamp{};
  corrupt_ = false;
  directory_ = std::move(directory);
}

std::uint32_t RegistryStore::LockFile(bool exclusive, Lock& lock) {
  if (directory_.empty()) return kErrorPathNotFound;
  const std::string path = FilePath() + ".lock";
  // A fresh descriptor for every call: flock belongs to the open file, and
  // one inherited through fork would not keep parent and child apart.
  if (exclusive) {
    if (const int rc = MakeDirectories(directory_); rc != 0) return ErrorFromErrno(rc);
    lock.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock.fd < 0) return ErrorFromErrno(errno);
  } else {
    lock.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock.fd < 0) lock.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock.fd < 0) return kErrorSuccess;  // a directory we may not write to, or none yet
  }
  while (::flock(lock.fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

std::uint32_t RegistryStore::Refresh() {
  const std::string path = FilePath();
  struct stat info;
  Stamp now;  // !exists
  if (::stat(path.c_str(), &info) == 0) {
    now = StampOf(info);
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return ErrorFromErrno(errno);
  }
  if ((root_ || corrupt_) && now == stamp_) return corrupt_ ? kErrorRegistryCorrupt : kErrorSuccess;

  // Non-blocking, so that a FIFO put in the file's place cannot hang the
  // open; it is then refused as not a regular file.
  const int fd = now.exists ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  if (fd < 0) {
    // Files are replaced by rename, so a name that is gone was removed.
    if (now.exists && errno != ENOENT) return ErrorFromErrno(errno);
    Adopt(std::make_unique<RegistryNode>(std::u16string()), -1, Stamp{});
    return kErrorSuccess;
  }
  // The stamp of what was opened: the file may have been replaced since
  // the stat, and this is the one that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kErrorRegistryCorrupt;
  }
  return Load(fd, StampOf(info));
}

std::uint32_t RegistryStore::Load(int fd, const Stamp& stamp) {
  // Owns `fd` until the store takes it, so that running out of memory while
  // reading or parsing does not leak it.
  struct Owned {
    int fd;
    ~Owned() {
      if (fd >= 0) ::close(fd);
    }
  } owned{fd};
  std::vector<std::uint8_t> bytes;
  bool too_large = false;
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxRegistryFileSize) {
      too_large = true;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::unique_ptr<RegistryNode> root;
  if (!too_large) root = ParseRegistryText(std::span(bytes), root_name_, nullptr);
  owned.fd = -1;
  if (!root) {
    // Keep the keys read before (their ids survive a repair) but answer
    // "corrupt" until the file changes.
    CloseHeld();
    held_fd_ = fd;
    stamp_ = stamp;
    corrupt_ = true;
    return kErrorRegistryCorrupt;
  }
  Adopt(std::move(root), fd, stamp);
  return kErrorSuccess;
}

void RegistryStore::Adopt(std::unique_ptr<RegistryNode> root, int fd, const Stamp& stamp) {
  if (root_) root->AdoptIds(*root_);
  root_ = std::move(root);
  ++generation_;
  CloseHeld();
  held_fd_ = fd;
  stamp_ = stamp;
  corrupt_ = false;
}

std::uint32_t RegistryStore::Commit(std::unique_ptr<RegistryNode> root) {
  // What is written must read back: the limits of the parser hold here too.
  if (CountKeys(*root) > kMaxRegistryKeys) return kErrorNoSystemResources;
  const std::string text = FormatRegistryText(*root, root_name_);
  if (text.size() > kMaxRegistryFileSize) return kErrorNoSystemResources;
  const std::string path = FilePath();
  const std::string temporary = path + ".tmp";
  // Under the exclusive lock nobody else writes the temporary file; one
  // left behind by a writer that died is overwritten.
  const int fd = ::open(temporary.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return ErrorFromErrno(errno);
  if (stamp_.exists && held_fd_ >= 0) {
    struct stat live;  // keep the permissions someone gave the file
    if (::fstat(held_fd_, &live) == 0) (void)::fchmod(fd, live.st_mode & 07777);
  }
  if (!WriteAll(fd, text) || ::fsync(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return ErrorFromErrno(saved);
  }
  // Make the rename itself durable. The new file is in place whatever this
  // answers, so a failure here is not reported as a failed write.
  const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    (void)::fsync(directory);
    ::close(directory);
  }
  // A failed fstat leaves a stamp that matches no file: the next call reads
  // the file again, which is merely slower.
  struct stat info;
  Stamp stamp;
  if (::fstat(fd, &info) == 0) stamp = StampOf(info);
  stamp.exists = true;
  // The ids are those of the copy already; Adopt would copy them again.
  root_ = std::move(root);
  ++generation_;
  CloseHeld();
  held_fd_ = fd;
  stamp_ = stamp;
  corrupt_ = false;
  return kErrorSuccess;
}

}  // namespace zun::platform::detail
