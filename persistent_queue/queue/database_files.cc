/*
 * Copies and deletes the files of the queue database, reporting outcomes as result codes. The copy
 * streams through one fixed buffer and counts as done only after the target has been flushed and
 * closed without error. Missing files are told apart from real failures, so a caller can treat an
 * absent companion file as normal. Descriptors are held by a small owner class, which closes them
 * on every early return.
 */
#include "persistent_queue/queue/database_files.h"

#include <cstdint>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/file/file.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/win32_result.h"
#include "zun/system/detail/delete_file.h"

namespace zun::persistent_queue {
namespace {

constexpr std::uint32_t kFileNotFound = 2;

// Reads the thread's last error, so it has to run straight after the failing call. In a return
// statement it is evaluated before the local destructors close their files.
result_t LastErrorResult() noexcept { return ResultFromWin32Error(platform::GetLastError()); }

// Closes the descriptor when it goes.
class OpenFile {
 public:
  explicit OpenFile(platform::FileDescriptor file) noexcept : file_(file) {}
  ~OpenFile() {
    if (file_ != platform::kInvalidFile) platform::CloseFile(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  platform::FileDescriptor get() const noexcept { return file_; }
  // Unlike the destructor, this reports whether closing worked. The descriptor is cleared even on
  // failure, so the destructor will not close it a second time.
  bool Close() noexcept {
    const bool closed = platform::CloseFile(file_);
    file_ = platform::kInvalidFile;
    return closed;
  }

 private:
  platform::FileDescriptor file_;
};

}  // namespace

result_t CopyDatabaseFile(const std::string& from, const std::string& to) noexcept {
  OpenFile source(platform::CreateFile(from.c_str(), platform::kGenericRead,
                                       platform::kFileShareRead | platform::kFileShareWrite,
                                       platform::kOpenExisting, 0));
  if (source.get() == platform::kInvalidFile) {
    if (platform::GetLastError() == kFileNotFound) return results::kFalse;
    return LastErrorResult();
  }
  // Opened only after the source is known to exist: kCreateAlways empties an existing file, so a
  // missing source leaves an earlier target untouched.
  OpenFile target(platform::CreateFile(to.c_str(), platform::kGenericWrite, 0,
                                       platform::kCreateAlways, 0));
  if (target.get() == platform::kInvalidFile) return LastErrorResult();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    std::uint32_t read = 0;
    if (!platform::ReadFile(source.get(), buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                            &read))
      return LastErrorResult();
    // A successful read of zero bytes marks the end of the file; an empty source therefore yields
    // an empty target.
    if (read == 0) break;
    std::uint32_t written = 0;
    if (!platform::WriteFile(target.get(), buffer.data(), read, &written)) return LastErrorResult();
    if (written != read) return ResultFromWin32Error(112);  // disk full
  }
  // The backup is all that is left of the damaged data once it is deleted.
  if (!platform::FlushFileBuffers(target.get()) || !target.Close()) return LastErrorResult();
  return results::kOk;
}

result_t RemoveDatabaseFile(const std::string& path) noexcept {
  wstring_t wide;
  if (result_t r = FromPlatformName(path, wide); Failed(r)) return r;
  const result_t r = system::DeleteFile(wide.c_str());
  // The file, or its directory, is not there.
  if (r == ResultCode(0x80010102) || r == ResultCode(0x80010103)) return results::kFalse;
  return r;
}

}  // namespace zun::persistent_queue
