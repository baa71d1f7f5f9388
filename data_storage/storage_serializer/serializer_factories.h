// The serializer factories: class 0xa5fd79b7 (binary serializers) and class
// 0x66053a85 (storage serializers), each made with a descriptor source of
// the caller's.
#pragma once

#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class BinarySerializerFactory final
    : public ServiceObject<BinarySerializerFactory, IBinarySerializerFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kBinarySerializerFactory;

  explicit BinarySerializerFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateSerializer(IMetaInfoRegistry* source, std::uint32_t mode, bool use_registry,
                            IBinarySerializerEx** serializer) noexcept override;
};

class StorageSerializerFactory final
    : public ServiceObject<StorageSerializerFactory, IStorageSerializerFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kStorageSerializerFactory;

  explicit StorageSerializerFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateSerializer(IMetaInfoRegistry* source, bool use_registry,
                            IStorageSerializerEx** serializer) noexcept override;
};

}  // namespace zun::data_storage
