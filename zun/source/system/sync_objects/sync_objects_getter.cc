#include "zun/source/system/sync_objects/sync_objects_getter.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/sync_objects/sync_objects_factory.h"
#include "zun/source/system/sync_objects/thread_shared_context.h"

namespace zun::services {

result_t GetSyncObjectsFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case SyncObjectsFactory::kClassId:
      *factory = StaticFactory<SyncObjectsFactory>::Get();
      return results::kOk;
    case ThreadSharedContext::kClassId:
      *factory = StaticFactory<ThreadSharedContext>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::services
