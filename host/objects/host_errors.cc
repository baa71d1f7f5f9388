#include "host/objects/host_errors.h"

#include <cerrno>

#include "platform/errors/win32_error.h"
#include "zun/rtl/win32_result.h"

namespace zun::host {

host_code_t HostCodeFromErrno(int errno_value) noexcept {
  if (errno_value == EEXIST) return host_codes::kAlreadyExists;
  const result_t r = ResultFromWin32Error(platform::Win32ErrorFromErrno(errno_value));
  // A failed call is never reported as success.
  return Succeeded(r) ? results::kPlatformUnspecified : r;
}

}  // namespace zun::host
