#include "zun/rtl/win32_result.h"

#include "platform/errors/last_error.h"

namespace zun {

result_t ResultFromWin32Error(std::uint32_t error) noexcept {
  switch (error) {
    case 0:
      return results::kOk;
    case 1:   // invalid function
    case 50:  // not supported
      return results::kNotSupported;
    case 2:
      return results::kFileNotFound;
    case 3:    // path not found
    case 267:  // directory name invalid
      return results::kPathNotFound;
    case 5:
      return results::kAccessDenied;
    case 6:
      return results::kInvalidHandle;
    case 8:
      return results::kOutOfMemory;
    case 24:  // bad length
      return results::kInvalidSize;
    case 31:  // general failure
      return results::kUnspecified;
    case 32:  // sharing violation
    case 33:  // lock violation
      return results::kSharingViolation;
    case 80:   // file exists
    case 183:  // already exists
      return results::kAlreadyExists;
    case 87:   // invalid parameter
    case 160:  // bad arguments
      return results::kInvalidArgument;
    case 111:  // file name too long
    case 122:  // insufficient buffer
    case 234:  // more data
      return results::kBufferTooSmall;
    case 112:  // disk full
      return results::kOutOfSpace;
    case 123:  // invalid name
      return results::kInvalidPathName;
    case 127:  // procedure not found
      return results::kSymbolNotFound;
    case 1168:  // not found
      return results::kNotFound;
    case 1347:  // cannot open anonymous token
      return results::kAnonymousToken;
    case 1413:  // invalid index
      return results::kInvalidIndex;
    case 1450:  // no system resources
      return results::kInsufficientResources;
    case 1460:  // timeout
      return results::kTimeout;
    case 14001:  // side-by-side configuration incorrect
      return results::kSxsIncorrect;
    default:
      return results::kPlatformUnspecified;
  }
}

result_t ResultFromHresult(std::int32_t hresult) noexcept {
  if (hresult >= 0) return results::kOk;
  const auto bits = static_cast<std::uint32_t>(hresult);
  // A failure never maps to success, not even one that carries error 0.
  if ((bits & 0x0FFF0000u) == 0x00070000u && (bits & 0xFFFFu) != 0)
    return ResultFromWin32Error(bits & 0xFFFFu);
  return results::kUnspecified;
}

result_t FailureFromLastError() noexcept {
  const result_t result = ResultFromWin32Error(platform::GetLastError());
  return Succeeded(result) ? results::kPlatformUnspecified : result;
}

}  // namespace zun
