#include "zun/source/system/sync_objects/slot_holder.h"

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/thread/tls.h"
#include "zun/rtl/win32_result.h"

namespace zun::services {

SlotHolder::~SlotHolder() {
  if (index_ != platform::kTlsOutOfIndexes && !platform::TlsFree(index_)) {
    ZUN_INTERNAL_CHECK_FAILED();
  }
}

result_t SlotHolder::GetValue(void** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  void* value = platform::TlsGetValue(index_);
  // TlsGetValue clears the last error on success, so a stored null is told
  // apart from a slot that is not there.
  if (!value && platform::GetLastError() != 0) {
    ZUN_INTERNAL_CHECK_FAILED();
    *out = nullptr;
    return FailureFromLastError();
  }
  *out = value;
  return results::kOk;
}

result_t SlotHolder::SetValue(void* value) noexcept {
  if (!platform::TlsSetValue(index_, value)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return FailureFromLastError();
  }
  return results::kOk;
}

}  // namespace zun::services
