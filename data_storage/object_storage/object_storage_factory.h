// The object storage factory (class 0x3138f78d).
#pragma once

#include "zun/data_storage/object_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

// Makes object storages over nodes the caller supplies. Its locator is passed on to each storage,
// which looks up its serializer there.
class ObjectStorageFactory final
    : public ServiceObject<ObjectStorageFactory, IObjectStorageFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kObjectStorageFactory;

  explicit ObjectStorageFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  // A non-null `storage` is nulled first, so it stays null on failure.
  result_t CreateObjectStorage(IStorageNode* node, IObjectStorage** storage) noexcept override;
};

}  // namespace zun::data_storage
