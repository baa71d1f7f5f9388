// The calling thread's last error: the Win32 number of the latest failure of
// a platform call on this thread (SetLastError/GetLastError).
//
// Platform calls set it when they fail and, unless their contract says
// otherwise, leave it alone when they succeed. Every thread starts with 0.
#pragma once

#include <cstdint>

namespace zun::platform {

std::uint32_t GetLastError() noexcept;
void SetLastError(std::uint32_t error) noexcept;

// Records the failure `errno_value` (see Win32ErrorFromErrno) and answers the
// number stored. A failure never records success: errno 0 is stored as
// kErrorGenFailure, so a caller that translates the last error of a failed
// call cannot turn it into a success code.
std::uint32_t SetLastErrorFromErrno(int errno_value) noexcept;

// Records `error` and answers false; shortens the failure paths of calls that
// answer bool.
inline bool FailWith(std::uint32_t error) noexcept {
  SetLastError(error);
  return false;
}

}  // namespace zun::platform
