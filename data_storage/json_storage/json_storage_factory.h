// The JSON storage factory (class 0x0d08a85c): both factory interfaces on one
// object, made through the locator's allocator.
#pragma once

#include "zun/data_storage/json_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class JsonStorageFactory final
    : public ServiceObject<JsonStorageFactory, IJsonStorageFactory, IJsonStorageFactory2> {
 public:
  static constexpr clsid_t kClassId = class_ids::kJsonStorageFactory;

  explicit JsonStorageFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  // IJsonStorageFactory: auto-flush off.
  result_t CreateStorage(IIO* io, const JsonStorageOptions* options,
                         IStorageNode** storage) noexcept override;
  result_t OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options,
                       IStorageNode** storage) noexcept override;
  // IJsonStorageFactory2
  result_t CreateStorage(IIO* io, const JsonStorageOptions* options, bool auto_flush,
                         IStorageNode** storage) noexcept override;
  result_t OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options, bool auto_flush,
                       IStorageNode** storage) noexcept override;
};

}  // namespace zun::data_storage
