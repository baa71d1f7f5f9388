#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

TEST(Win32ErrorFromErrno, MapsTheFailuresCallersTranslate) {
  const struct {
    int errno_value;
    std::uint32_t win32;
  } kRows[] = {
      {0, kErrorSuccess},
      {ENOENT, kErrorFileNotFound},
      {ENOTDIR, kErrorPathNotFound},
      {EACCES, kErrorAccessDenied},
      {EPERM, kErrorAccessDenied},
      {EBADF, kErrorInvalidHandle},
      {ENOMEM, kErrorNotEnoughMemory},
      {EEXIST, kErrorAlreadyExists},
      {EBUSY, kErrorSharingViolation},
      {ETXTBSY, kErrorSharingViolation},
      {ENAMETOOLONG, kErrorBufferOverflow},
      {ENOSPC, kErrorDiskFull},
      {EINVAL, kErrorInvalidParameter},
      {ETIMEDOUT, kErrorTimeout},
      {EAGAIN, kErrorNoSystemResources},
      {ENOSYS, kErrorInvalidFunction},
      {ENOTSUP, kErrorNotSupported},
      {EISDIR, kErrorAccessDenied},
      {ENOTEMPTY, kErrorDirNotEmpty},
      {EROFS, kErrorWriteProtect},
      {EDEADLK, kErrorPossibleDeadlock},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Win32ErrorFromErrno(row.errno_value), row.win32) << "errno " << row.errno_value;
  }
}

TEST(Win32ErrorFromErrno, UnlistedErrnoIsAGeneralFailure) {
  EXPECT_EQ(Win32ErrorFromErrno(EHOSTUNREACH), kErrorGenFailure);
  EXPECT_EQ(Win32ErrorFromErrno(-1), kErrorGenFailure);
}

TEST(LastError, IsPerThread) {
  SetLastError(kErrorAccessDenied);
  std::uint32_t seen_there = 1;
  std::thread other([&] {
    seen_there = GetLastError();
    SetLastError(kErrorTimeout);
  });
  other.join();
  EXPECT_EQ(seen_there, kErrorSuccess);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(LastError, AFailureIsNeverRecordedAsSuccess) {
  EXPECT_EQ(SetLastErrorFromErrno(0), kErrorGenFailure);
  EXPECT_EQ(GetLastError(), kErrorGenFailure);
  EXPECT_EQ(SetLastErrorFromErrno(ENOENT), kErrorFileNotFound);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace zun::platform
