// The values-free storage adapter factory (class 0x51efb850).
#pragma once

#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/values_free_adapter.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class ValuesFreeAdapterFactory final
    : public ServiceObject<ValuesFreeAdapterFactory, IValuesFreeStorageAdapterFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kValuesFreeStorageAdapterFactory;

  explicit ValuesFreeAdapterFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateAdapter(IStorageNode* node, IStorageNode** adapter) noexcept override;
};

}  // namespace zun::data_storage
