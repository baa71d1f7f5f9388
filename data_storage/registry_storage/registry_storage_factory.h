// The registry storage factory (classes 0x7000ce82 and 0x6df6c1d8): opens a
// registry storage on a path and hands out its root node.
#pragma once

#include "zun/data_storage/registry_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class RegistryStorageFactory final
    : public ServiceObject<RegistryStorageFactory, IRegistryStorageFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kRegistryStorageFactory;

  explicit RegistryStorageFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t Open(const char* path, IStorageNode** storage, bool create) noexcept override;
  result_t OpenWithView(const char* path, const std::uint8_t* view, bool create,
                        IStorageNode** storage) noexcept override;

  // Answers the factory's second id with its one interface.
  void* QueryOther(iid_t iid) noexcept {
    return iid == kAlternateIid ? static_cast<IRegistryStorageFactory*>(this) : nullptr;
  }
};

}  // namespace zun::data_storage
