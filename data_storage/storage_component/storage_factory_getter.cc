#include "data_storage/storage_component/storage_factory_getter.h"

#include "data_storage/json_storage/json_storage_factory.h"
#include "data_storage/object_storage/object_storage_factory.h"
#include "data_storage/registry_storage/registry_storage_factory.h"
#include "data_storage/storage_serializer/serializer_factories.h"
#include "data_storage/storage_serializer/storage_serializer.h"
#include "data_storage/values_free/values_free_adapter_factory.h"
#include "data_storage/xml_storage/xml_storage_factory.h"
#include "serialization/source/serialization_factory.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/rtl/static_factory.h"

namespace zun::data_storage {

result_t GetObjectFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case class_ids::kStorageSerializer:
      *factory = StaticFactory<StorageSerializer>::Get();
      return results::kOk;
    case class_ids::kBinarySerializer:
      return serialization::GetObjectFactory(class_id, factory);
    case class_ids::kStorageSerializerFactory:
      *factory = StaticFactory<StorageSerializerFactory>::Get();
      return results::kOk;
    case class_ids::kBinarySerializerFactory:
      *factory = StaticFactory<BinarySerializerFactory>::Get();
      return results::kOk;
    case class_ids::kRegistryStorageFactory:
    case class_ids::kRegistryStorageFactory2:
      *factory = StaticFactory<RegistryStorageFactory>::Get();
      return results::kOk;
    case class_ids::kJsonStorageFactory:
      *factory = StaticFactory<JsonStorageFactory>::Get();
      return results::kOk;
    case class_ids::kXmlStorageFactory:
      *factory = StaticFactory<XmlStorageFactory>::Get();
      return results::kOk;
    case class_ids::kXmlStorageFactory2:
      *factory = StaticFactory<XmlStorageFactory2>::Get();
      return results::kOk;
    case class_ids::kObjectStorageFactory:
      *factory = StaticFactory<ObjectStorageFactory>::Get();
      return results::kOk;
    case class_ids::kValuesFreeStorageAdapterFactory:
      *factory = StaticFactory<ValuesFreeAdapterFactory>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::data_storage
