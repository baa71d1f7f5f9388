#include "zun/rtl/sync/wait.h"

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "zun/rtl/win32_result.h"

namespace zun {
result_t ResultFromWait(platform::WaitableObject* handle, std::uint32_t timeout_ms) noexcept {
  switch (platform::WaitForSingleObject(handle, timeout_ms)) {
    case platform::WaitOutcome::kSignaled:
      return results::kOk;
    case platform::WaitOutcome::kAbandoned:
      return results::kWaitAbandoned;
    case platform::WaitOutcome::kTimeout:
      return results::kFalse;
    case platform::WaitOutcome::kFailed:
      return FailureFromLastError();
  }
  // An outcome the wait does not define.
  ZUN_INTERNAL_CHECK_FAILED();
  return FailureFromLastError();
}

}  // namespace zun
