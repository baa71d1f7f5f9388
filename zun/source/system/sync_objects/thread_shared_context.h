// The thread shared context (class 0x4887d3f5): hands out thread-local slots
// that several holders share through one holder pointer.
//
// Every AcquireSlot and ReleaseSlot of one context runs under its critical
// section, so components sharing a holder pointer may acquire and release it
// from any thread. Slot storage comes from the allocator the context was
// built with.
#pragma once

#include "platform/sync/critical_section.h"
#include "zun/rtl/object.h"
#include "zun/system/sync_objects.h"

namespace zun::services {

class ThreadSharedContext final : public ServiceObject<ThreadSharedContext, IThreadSharedContext> {
 public:
  static constexpr clsid_t kClassId = class_ids::kThreadSharedContext;

  explicit ThreadSharedContext(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t AcquireSlot(ISlotHolder** holder) noexcept override;
  // A null `holder` or `*holder` is a caller error: reported through the
  // internal check and answered 0x80000046.
  result_t ReleaseSlot(ISlotHolder** holder) noexcept override;

 private:
  platform::CriticalSection section_;
};

}  // namespace zun::services
