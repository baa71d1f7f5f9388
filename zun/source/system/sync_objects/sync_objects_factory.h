// The sync objects factory (class 0xcfc85774, service "ZUN Sync objects
// Factory"): makes mutex objects. It keeps no state besides its locator.
#pragma once

#include "zun/rtl/object.h"
#include "zun/system/sync_objects.h"

namespace zun::services {

class SyncObjectsFactory final : public ServiceObject<SyncObjectsFactory, ISyncObjectsFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kSyncObjectsFactory;

  explicit SyncObjectsFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateMutex(const char16_t* name, IMutex** out) noexcept override;
};

}  // namespace zun::services
