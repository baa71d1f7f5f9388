/*
 * Forwards a wait to the object's own Wait, after turning a null object into a failure with a last
 * error.
 */
#include "platform/sync/waitable.h"

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

WaitOutcome WaitForSingleObject(WaitableObject* object, std::uint32_t timeout_ms) noexcept {
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return WaitOutcome::kFailed;
  }
  return object->Wait(timeout_ms);
}

}  // namespace zun::platform
