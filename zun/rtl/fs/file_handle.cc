#include "zun/rtl/fs/file_handle.h"

#include <limits>
#include <string>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/win32_result.h"

namespace zun {
namespace {

namespace ff = file_flags;

struct FlagRow {
  std::uint32_t ours;
  std::uint32_t platform;
};

constexpr FlagRow kAccess[] = {
    {ff::ReadAccess, platform::kGenericRead},
    {ff::WriteAccess, platform::kGenericWrite},
    {ff::ExecuteAccess, platform::kGenericExecute},
};

constexpr FlagRow kShare[] = {
    {ff::ShareRead, platform::kFileShareRead},
    {ff::ShareWrite, platform::kFileShareWrite},
    {ff::ShareDelete, platform::kFileShareDelete},
};

constexpr FlagRow kAttributes[] = {
    {ff::ReadOnly, platform::kFileAttributeReadonly},
    {ff::Archive, platform::kFileAttributeArchive},
    {ff::Hidden, platform::kFileAttributeHidden},
    {ff::System, platform::kFileAttributeSystem},
    {ff::NoBuffering, platform::kFileFlagNoBuffering},
    {ff::RandomAccess, platform::kFileFlagRandomAccess},
    {ff::SequentialAccess, platform::kFileFlagSequentialScan},
};

template <std::size_t N>
std::uint32_t MapBits(std::uint32_t word, const FlagRow (&table)[N]) noexcept {
  std::uint32_t mapped = 0;
  for (const FlagRow& row : table) {
    if (word & row.ours) mapped |= row.platform;
  }
  return mapped;
}

std::uint32_t MapCreation(std::uint32_t creation) noexcept {
  switch (creation) {
    case ff::CreateAlways:
      return platform::kCreateAlways;
    case ff::CreateNew:
      return platform::kCreateNew;
    case ff::OpenAlways:
      return platform::kOpenAlways;
    case ff::TruncateExisting:
      return platform::kTruncateExisting;
    default:
      return platform::kOpenExisting;
  }
}

// The translated last error of a failed call; a failure is never success.
result_t LastFailure() noexcept {
  const result_t r = ResultFromWin32Error(platform::GetLastError());
  return Failed(r) ? r : results::kPlatformUnspecified;
}

}  // namespace

FileHandle::~FileHandle() {
  if (is_open() && !platform::CloseFile(file_)) ZUN_INTERNAL_CHECK_FAILED();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : file_(std::exchange(other.file_, platform::kInvalidFile)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, platform::kInvalidFile);
  }
  return *this;
}

result_t FileHandle::Create(std::u16string_view name, std::uint32_t access_share,
                            std::uint32_t creation, std::uint32_t attributes) noexcept {
  if (is_open()) ZUN_INTERNAL_CHECK_FAILED();
  std::string path;
  if (result_t r = ToPlatformPath(name, path); Failed(r)) return r;
  // An empty name reaches the platform as no name at all.
  const platform::FileDescriptor file = platform::CreateFile(
      name.empty() ? nullptr : path.c_str(), MapBits(access_share, kAccess),
      MapBits(access_share, kShare), MapCreation(creation), MapBits(attributes, kAttributes));
  if (file == platform::kInvalidFile) return LastFailure();
  Close();
  file_ = file;
  return results::kOk;
}

result_t FileHandle::Seek(std::uint32_t origin, std::int64_t distance,
                          std::uint64_t* position) noexcept {
  if (origin != platform::kFileCurrent && origin != platform::kFileEnd)
    origin = platform::kFileBegin;
  if (!platform::SetFilePointer(file_, distance, origin, position)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::Read(std::uint32_t count, void* buffer, std::uint32_t* done) noexcept {
  if (!platform::ReadFile(file_, buffer, count, done)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::Write(std::uint32_t count, const void* buffer, std::uint32_t* done) noexcept {
  if (!platform::WriteFile(file_, buffer, count, done)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::GetSize(std::uint64_t* size) noexcept {
  if (!platform::GetFileSize(file_, size)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::SetSize(std::uint64_t size) noexcept {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return results::kInvalidArgument;
  if (!platform::SetFilePointer(file_, static_cast<std::int64_t>(size), platform::kFileBegin,
                                nullptr))
    return LastFailure();
  if (!platform::SetEndOfFile(file_)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::Flush() noexcept {
  if (!platform::FlushFileBuffers(file_)) return LastFailure();
  return results::kOk;
}

result_t FileHandle::Close() noexcept {
  if (!is_open()) return results::kOk;
  const platform::FileDescriptor file = std::exchange(file_, platform::kInvalidFile);
  if (!platform::CloseFile(file)) return LastFailure();
  return results::kOk;
}

}  // namespace zun
