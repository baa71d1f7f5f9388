/*
 * Makes a mutex in two steps, construction and Open, and hands it out only when both succeed.
 */
#include "zun/source/system/sync_objects/sync_objects_factory.h"

#include "zun/source/system/sync_objects/mutex.h"

namespace zun::services {

result_t SyncObjectsFactory::CreateMutex(const char16_t* name, IMutex** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  Mutex* mutex = nullptr;
  if (result_t r = CreateObject(locator(), &mutex); Failed(r)) return r;
  if (result_t r = mutex->Open(name); Failed(r)) {
    // Drops the only reference, so the half-made object is freed.
    mutex->Release();
    return r;
  }
  *out = mutex;
  return results::kOk;
}

}  // namespace zun::services
