/*
 * Hands the class id and the output pointer to the static factory lookup for SqliteFactory.
 */
#include "persistent_queue/queue/queue_getter.h"

#include "persistent_queue/queue/sqlite_factory.h"
#include "zun/rtl/static_factory.h"

namespace zun::persistent_queue {

result_t GetPersistentQueueFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<SqliteFactory>(class_id, factory);
}

}  // namespace zun::persistent_queue
