#include "persistent_queue/queue/queue_getter.h"

#include "persistent_queue/queue/sqlite_factory.h"
#include "zun/rtl/static_factory.h"

namespace zun::persistent_queue {

result_t GetPersistentQueueFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id != SqliteFactory::kClassId) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<SqliteFactory>::Get();
  return results::kOk;
}

}  // namespace zun::persistent_queue
