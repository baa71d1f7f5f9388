/*
 * Serves a host IO object from a Linux file descriptor. A named file starts as a bare property
 * table: the caller sets name, access and mode, then sysCreateObjectDone runs Open, which plans
 * the flags, opens or creates, takes the share lock and only then truncates. OpenTemporary gets a
 * descriptor at once and marks the object finished. The data calls and the live times test that
 * finished flag first, and it also freezes the configuration properties. Close ends the object's
 * life by deleting it.
 */
#include "host/objects/file_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "host/objects/host_errors.h"
#include "host/objects/host_time.h"
#include "zun/rtl/platform_path.h"

namespace zun::host {
namespace {

using Rule = PropertyTable::Rule;

constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// Reads errno, so it has to run before any other call that may change it; the failure paths below
// save its result before they close the descriptor.
host_code_t LastError() noexcept { return HostCodeFromErrno(errno); }

std::u16string LastComponent(const std::u16string& path) {
  // Both separators count, so dir\sub/a.txt gives a.txt; a path that ends in a separator gives an
  // empty name.
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// How to open: the open(2) flags and what to do after the share lock.
struct OpenPlan {
  int flags = 0;
  bool create = false;     // create when missing
  bool exclusive = false;  // fail when present
  bool truncate = false;   // empty once the share lock is held
};

// The mode bits are tried in a fixed order and the first match wins: kCreateNew, kCreateAlways,
// kTruncate, kOpenExisting. With none of them set, a missing file is created and a present one is
// opened with its data. O_CREAT and O_TRUNC stay out of the flags, as Open creates and empties in
// steps of its own.
host_code_t PlanOpen(std::uint32_t access, std::uint32_t mode, OpenPlan* plan) noexcept {
  const bool read = access & access_bits::kRead;
  const bool write = access & access_bits::kWrite;
  plan->flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
  if (mode & open_mode_bits::kCreateNew) {
    plan->create = plan->exclusive = true;
  } else if (mode & open_mode_bits::kCreateAlways) {
    plan->create = plan->truncate = true;
  } else if (mode & open_mode_bits::kTruncate) {
    plan->truncate = true;
  } else if (!(mode & open_mode_bits::kOpenExisting)) {
    plan->create = true;
  }
  // Emptying a file needs the right to write it.
  if (plan->truncate && !write) return host_codes::kInvalidArgument;
  return host_codes::kOk;
}

}  // namespace

FileObject::FileObject(ObjectCounters& counters) : counters_(counters) { DefineProperties(); }

FileObject::~FileObject() {
  // Close leaves -1 here, so the descriptor is not closed twice.
  if (fd_ >= 0) ::close(fd_);
}

void FileObject::DefineProperties() {
  PropertyTable& table = properties();
  table.Define(properties::kFullName, HostValueType::kString, Rule::kConfiguration);
  table.Define(properties::kName, HostValueType::kString, Rule::kReport);
  table.Define(properties::kAccessMode, HostValueType::kUInt32, Rule::kConfiguration);
  table.Define(properties::kOpenMode, HostValueType::kUInt32, Rule::kConfiguration);
  table.Define(properties::kAttributes, HostValueType::kUInt32, Rule::kAnyTime);
  table.Define(properties::kCloseRequested, HostValueType::kBool, Rule::kAnyTime);
  table.Define(properties::kCreationTime, HostValueType::kDateTime, Rule::kAnyTime);
  table.Define(properties::kLastAccessTime, HostValueType::kDateTime, Rule::kAnyTime);
  table.Define(properties::kLastWriteTime, HostValueType::kDateTime, Rule::kAnyTime);
  // A stored zero makes these four read back as numbers; without it, Get would answer with an
  // empty value. The times get none, since ReadProperty takes them from the file.
  table.PutNumber(properties::kAccessMode, 0);
  table.PutNumber(properties::kOpenMode, 0);
  table.PutNumber(properties::kAttributes, 0);
  table.PutNumber(properties::kCloseRequested, 0);
}

host_code_t FileObject::OpenTemporary(const std::string& directory) noexcept {
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = directory + "/zun-host-XXXXXX";
    // mkostemp writes the chosen name over the X's, so the unlink below removes that very file;
    // its data lives on until the descriptor is closed.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) return LastError();
  fd_ = fd;
  writable_ = true;
  temporary_ = true;
  properties().PutNumber(properties::kAccessMode, access_bits::kRead | access_bits::kWrite);
  set_finished();
  return host_codes::kOk;
}

host_code_t FileObject::Open() noexcept {
  const std::u16string& name = properties().Text(properties::kFullName);
  if (name.empty()) return host_codes::kInvalidArgument;
  std::string path;
  if (result_t r = ToPlatformPath(name, path); Failed(r)) return r;
  const auto access = static_cast<std::uint32_t>(properties().Number(properties::kAccessMode));
  const auto mode = static_cast<std::uint32_t>(properties().Number(properties::kOpenMode));
  OpenPlan plan;
  if (host_code_t code = PlanOpen(access, mode, &plan); code != host_codes::kOk) return code;

  // Tell "created" from "existed" exactly: open first, create only a file
  // that is missing; a file that appears in between is opened on the next
  // round.
  int fd = -1;
  bool created = false;
  // With a missing file, the plain open fails with ENOENT and the O_EXCL create follows; if
  // another process made the file in between, EEXIST leads to the next round, where the plain open
  // finds it. Four rounds bound the loop when a file keeps appearing and vanishing. An exclusive
  // plan skips the plain open and ends on EEXIST.
  for (int round = 0; round < 4 && fd < 0; ++round) {
    if (!plan.exclusive) {
      fd = ::open(path.c_str(), plan.flags);
      if (fd >= 0 || errno != ENOENT || !plan.create) break;
    }
    fd = ::open(path.c_str(), plan.flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
      created = true;
    else if (errno != EEXIST || plan.exclusive)
      break;
  }
  if (fd < 0) return LastError();

  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const host_code_t code = LastError();
    ::close(fd);
    return code;
  }
  if (S_ISDIR(status.st_mode)) {
    // A directory opens for reading on Linux; it is no file to read.
    ::close(fd);
    return results::kAccessDenied;
  }
  // Either deny bit asks for the exclusive lock. A flock belongs to the open file, not the
  // process, so two objects on one file conflict even within one process; LOCK_NB turns the wait
  // into a sharing violation.
  const bool deny = mode & (open_mode_bits::kDenyRead | open_mode_bits::kDenyWrite);
  if (::flock(fd, (deny ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const host_code_t code = errno == EWOULDBLOCK ? results::kSharingViolation : LastError();
    ::close(fd);
    return code;
  }
  // Only now, with the share lock held, may an existing file lose its data.
  if (plan.truncate && !created && ::ftruncate(fd, 0) != 0) {
    const host_code_t code = LastError();
    ::close(fd);
    return code;
  }
  // Set last, so a failed Open leaves fd_ at -1 and sysCreateObjectDone can be called again.
  fd_ = fd;
  writable_ = access & access_bits::kWrite;
  return created ? host_codes::kCreated : host_codes::kExisted;
}

host_code_t FileObject::sysCreateObjectDone() noexcept {
  // A temporary file is finished from the start; a named one only once.
  if (finished()) return temporary_ ? host_codes::kExisted : results::kInvalidState;
  const host_code_t code = Open();
  if (code < 0) return code;
  try {
    properties().PutText(properties::kName,
                         LastComponent(properties().Text(properties::kFullName)));
  } catch (...) {
    ::close(std::exchange(fd_, -1));
    return results::kOutOfMemory;
  }
  set_finished();
  return code;
}

// Works in any state, finished or not. The object is gone afterwards even when close(2) reports an
// error, and counts as closed; callers must not touch it again.
host_code_t FileObject::Close() noexcept {
  host_code_t code = host_codes::kOk;
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) code = LastError();
  counters_.closed.fetch_add(1, std::memory_order_relaxed);
  delete this;
  return code;
}

host_code_t FileObject::SeekRead(std::uint64_t offset, void* buffer, std::uint32_t size,
                                 std::uint32_t* done) noexcept {
  if (done) *done = 0;
  if (!finished()) return host_codes::kNotReady;
  if (!done || (!buffer && size != 0) || offset > kLargestOffset)
    return host_codes::kInvalidArgument;
  // Answered before pread, whose 0 for an empty read would look like the end of the data.
  if (size == 0) return host_codes::kOk;
  ssize_t got;
  do {
    // One successful pread is enough, so *done may be smaller than size before the end of the
    // file; the call is repeated just when a signal interrupts it.
    got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  if (got == 0) return host_codes::kEndOfData;
  *done = static_cast<std::uint32_t>(got);
  return host_codes::kOk;
}

host_code_t FileObject::SeekWrite(std::uint64_t offset, const void* buffer, std::uint32_t size,
                                  std::uint32_t* done) noexcept {
  if (done) *done = 0;
  if (!finished()) return host_codes::kNotReady;
  // The offset test comes first so that the subtraction cannot wrap; together they keep offset +
  // size within off_t.
  if (!done || (!buffer && size != 0) || offset > kLargestOffset || size > kLargestOffset - offset)
    return host_codes::kInvalidArgument;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint32_t put = 0;
  // pwrite may take less than asked: of 100 bytes at offset 1000, a first call that takes 60
  // leaves 40 for offset 1060. If a later call then fails, the result is kOk with *done at 60, so
  // callers must compare *done with size.
  while (put < size) {
    const ssize_t n = ::pwrite(fd_, bytes + put, size - put, static_cast<off_t>(offset + put));
    if (n < 0) {
      if (errno == EINTR) continue;
      // What was written stays written; a failure only when nothing was.
      if (put > 0) break;
      return LastError();
    }
    put += static_cast<std::uint32_t>(n);
  }
  *done = put;
  return host_codes::kOk;
}

host_code_t FileObject::GetSize(std::uint64_t* size, std::uint32_t kind) noexcept {
  if (!finished()) return host_codes::kNotReady;
  if (!size || kind != 0) return host_codes::kInvalidArgument;
  struct stat status;
  if (::fstat(fd_, &status) != 0) return LastError();
  *size = static_cast<std::uint64_t>(status.st_size);
  return host_codes::kOk;
}

host_code_t FileObject::SetSize(std::uint64_t size) noexcept {
  if (!finished()) return host_codes::kNotReady;
  if (size > kLargestOffset) return host_codes::kInvalidArgument;
  if (!writable_) return results::kAccessDenied;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return LastError();
  return host_codes::kOk;
}

host_code_t FileObject::Flush() noexcept {
  if (!finished()) return host_codes::kNotReady;
  if (!writable_) return host_codes::kNothingDone;
  if (::fsync(fd_) != 0) return LastError();
  return host_codes::kOk;
}

host_code_t FileObject::ReadProperty(property_id_t id, HostValue* value) noexcept {
  if (id != properties::kCreationTime && id != properties::kLastAccessTime &&
      id != properties::kLastWriteTime)
    return PropertyObject::ReadProperty(id, value);
  if (!finished()) return host_codes::kNotReady;
  struct statx status;
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself. statx can also give a
  // creation time, which struct stat lacks, and stx_mask tells which times were really delivered.
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &status) != 0)
    return LastError();
  *value = HostValue{};
  const struct statx_timestamp* stamp = nullptr;
  if (id == properties::kLastAccessTime && (status.stx_mask & STATX_ATIME))
    stamp = &status.stx_atime;
  if (id == properties::kLastWriteTime && (status.stx_mask & STATX_MTIME))
    stamp = &status.stx_mtime;
  if (id == properties::kCreationTime && (status.stx_mask & STATX_BTIME)) stamp = &status.stx_btime;
  // A file system that keeps no such time: the property has no value.
  if (!stamp) return host_codes::kOk;
  std::uint64_t host_time = 0;
  if (!HostTimeFromSystem({stamp->tv_sec, stamp->tv_nsec}, &host_time)) return host_codes::kOk;
  *value = HostValue::DateTime(host_time);
  return host_codes::kOk;
}

host_code_t FileObject::WriteProperty(property_id_t id, const HostValue& value) noexcept {
  if (id != properties::kCreationTime && id != properties::kLastAccessTime &&
      id != properties::kLastWriteTime)
    return PropertyObject::WriteProperty(id, value);
  if (!finished()) return host_codes::kNotReady;
  std::uint64_t host_time = 0;
  if (!ConvertNumber(value, HostValueType::kDateTime, &host_time))
    return host_codes::kInvalidArgument;
  // Comes before the creation-time test, so writing zero to that property succeeds too.
  if (host_time == 0) return host_codes::kOk;  // "not set": left as it is
  if (id == properties::kCreationTime) return results::kNotSupported;
  const SystemTime time = SystemTimeFromHost(host_time);
  struct timespec times[2];
  // UTIME_OMIT keeps the time that is not being set; the chosen one gets its real nanoseconds
  // below.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  struct timespec& target = id == properties::kLastAccessTime ? times[0] : times[1];
  target.tv_sec = static_cast<time_t>(time.seconds);
  target.tv_nsec = static_cast<long>(time.nanoseconds);
  if (::futimens(fd_, times) != 0) return LastError();
  return host_codes::kOk;
}

}  // namespace zun::host
