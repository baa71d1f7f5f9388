/*
 * Puts the stream interface directly on one POSIX descriptor, opened by a constructor and closed
 * by the destructor. A failed open leaves a negative descriptor, so callers ask is_open before
 * they use the stream. Reading, writing and seeking share the descriptor's file position. The
 * reference count does not end the object's life; its owner's scope does, and must outlast every
 * user of the stream.
 */
#include "host/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zunhost {
namespace results = zun::results;

// With `create` an existing file is emptied; without it a missing file makes the open fail.
FileStream::FileStream(const std::string& path, bool create)
    : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0600)) {}

FileStream::FileStream(const std::string& path, ReadOnly)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

zun::result_t FileStream::QueryInterface(zun::iid_t iid, void** out) {
  if (iid != 0 && iid != zun::IIO::kIid) return *out = nullptr, results::kNoInterface;
  *out = static_cast<zun::IIO*>(this);
  AddRef();
  return results::kOk;
}

// The end of the file is a success with *done at 0, and a short read is a success too, so callers
// have to look at the count.
zun::result_t FileStream::Read(void* buffer, std::uint32_t count, std::uint32_t* done) {
  const ssize_t n = ::read(fd_, buffer, count);
  if (n < 0) return results::kPlatformUnspecified;
  if (done) *done = static_cast<std::uint32_t>(n);
  return results::kOk;
}

// A write may also take fewer bytes than asked and still succeed.
zun::result_t FileStream::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) {
  const ssize_t n = ::write(fd_, buffer, count);
  if (n < 0) return results::kPlatformUnspecified;
  if (done) *done = static_cast<std::uint32_t>(n);
  return results::kOk;
}

zun::result_t FileStream::Seek(std::uint32_t origin, std::int64_t distance,
                               std::uint64_t* position) {
  if (origin > 2) return results::kInvalidArgument;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd_, distance, whence);
  if (at < 0) return results::kInvalidArgument;
  if (position) *position = static_cast<std::uint64_t>(at);
  return results::kOk;
}

zun::result_t FileStream::GetPosition(std::uint64_t* position) { return Seek(1, 0, position); }

zun::result_t FileStream::GetSize(std::uint64_t* size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return results::kPlatformUnspecified;
  *size = static_cast<std::uint64_t>(st.st_size);
  return results::kOk;
}

zun::result_t FileStream::SetSize(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return results::kPlatformUnspecified;
  // ftruncate leaves the file position where it was, so it is moved to the new end: after
  // SetSize(100) the next write starts at 100.
  return Seek(0, static_cast<std::int64_t>(size), nullptr);
}

zun::result_t FileStream::Flush() {
  return ::fsync(fd_) == 0 ? results::kOk : results::kPlatformUnspecified;
}

}  // namespace zunhost
