/*
 * Shares one thread-local slot among several holders through a common pointer. Acquiring through a
 * null pointer builds the slot, later acquires add a holder, and the release that leaves no holder
 * destroys it and nulls the pointer, so the next acquire starts afresh.
 */
#include "zun/source/system/sync_objects/thread_shared_context.h"

#include <new>

#include "platform/thread/tls.h"
#include "zun/rtl/win32_result.h"
#include "zun/source/system/sync_objects/slot_holder.h"

namespace zun::services {

result_t ThreadSharedContext::AcquireSlot(ISlotHolder** holder) noexcept {
  if (!ZUN_INTERNAL_CHECK(holder != nullptr)) return results::kInvalidArgument;
  platform::CriticalSectionLock lock(section_);
  if (*holder) {
    static_cast<SlotHolder*>(*holder)->AddHolder();
    return results::kOk;
  }
  void* memory = allocator()->Alloc(sizeof(SlotHolder));
  if (!memory) return results::kOutOfMemory;
  const std::uint32_t index = platform::TlsAlloc();
  if (index == platform::kTlsOutOfIndexes) {
    // Turned into a result before Free runs, since Free could overwrite the thread's last error.
    const result_t failure = FailureFromLastError();
    allocator()->Free(memory);
    return failure;
  }
  *holder = new (memory) SlotHolder(index);
  return results::kOk;
}

result_t ThreadSharedContext::ReleaseSlot(ISlotHolder** holder) noexcept {
  if (!ZUN_INTERNAL_CHECK(holder != nullptr)) return results::kInvalidArgument;
  platform::CriticalSectionLock lock(section_);
  auto* slot = static_cast<SlotHolder*>(*holder);
  if (!ZUN_INTERNAL_CHECK(slot != nullptr)) return results::kInvalidArgument;
  if (slot->RemoveHolder() > 0) return results::kOk;
  // Built by placement new in allocator memory, so destruction and freeing are two separate steps.
  slot->~SlotHolder();
  allocator()->Free(slot);
  *holder = nullptr;
  return results::kOk;
}

}  // namespace zun::services
