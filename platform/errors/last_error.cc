#include "platform/errors/last_error.h"

#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {
thread_local std::uint32_t t_last_error = kErrorSuccess;
}  // namespace

std::uint32_t GetLastError() noexcept { return t_last_error; }

void SetLastError(std::uint32_t error) noexcept { t_last_error = error; }

std::uint32_t SetLastErrorFromErrno(int errno_value) noexcept {
  std::uint32_t error = Win32ErrorFromErrno(errno_value);
  if (error == kErrorSuccess) error = kErrorGenFailure;
  t_last_error = error;
  return error;
}

}  // namespace zun::platform
