/*
 * Wraps a platform mutex: Open creates or joins it once, and Lock and Unlock then work on that
 * handle for the calling thread.
 */
#include "zun/source/system/sync_objects/mutex.h"

#include <string>
#include <string_view>

#include "zun/rtl/platform_path.h"
#include "zun/rtl/sync/wait.h"
#include "zun/rtl/win32_result.h"

namespace zun::services {

result_t Mutex::Open(const char16_t* name) noexcept {
  if (!ZUN_INTERNAL_CHECK(!handle_)) return results::kInvalidState;
  // UTF-8 whatever the locale, so that processes with different locales
  // meet at the same mutex.
  std::string narrow;
  // Points into `narrow`, which must therefore outlive the Create call.
  const char* platform_name = nullptr;
  // A null or empty name leaves platform_name null, which asks for an unnamed mutex.
  if (name && *name) {
    if (result_t r = ToPlatformPath(std::u16string_view(name), narrow); Failed(r)) return r;
    platform_name = narrow.c_str();
  }
  handle_ = platform::NamedMutex::Create(platform_name);
  return handle_ ? results::kOk : FailureFromLastError();
}

// Waits without a time limit.
result_t Mutex::Lock() noexcept { return ResultFromWait(handle_.get(), platform::kInfinite); }

result_t Mutex::Unlock() noexcept {
  if (!ZUN_INTERNAL_CHECK(handle_ != nullptr)) return results::kInvalidHandle;
  return handle_->Release() ? results::kOk : FailureFromLastError();
}

}  // namespace zun::services
