/*
 * Picks the static factory for a class id from the two classes named in the template arguments, so
 * a further class would be added there.
 */
#include "zun/source/system/sync_objects/sync_objects_getter.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/sync_objects/sync_objects_factory.h"
#include "zun/source/system/sync_objects/thread_shared_context.h"

namespace zun::services {

result_t GetSyncObjectsFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<SyncObjectsFactory, ThreadSharedContext>(class_id, factory);
}

}  // namespace zun::services
