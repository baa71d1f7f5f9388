/*
 * Turns a class id into the factory object for that class. The binary serializer's id is passed on
 * to the serialization component, and the remaining ids are matched against a list of factory and
 * serializer classes. The locator argument plays no part in the choice.
 */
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
  // Handled first because BinarySerializer is not in the list below, so its id would find no match
  // there.
  if (class_id == class_ids::kBinarySerializer)
    return serialization::GetObjectFactory(class_id, factory);
  // One class under both ids.
  if (class_id == class_ids::kRegistryStorageFactory2)
    class_id = class_ids::kRegistryStorageFactory;
  // A new class is served only once it is added here. An id that matches nothing, such as 0, gives
  // kNotImplemented and a null factory.
  return GetFactoryOf<StorageSerializer, StorageSerializerFactory, BinarySerializerFactory,
                      RegistryStorageFactory, JsonStorageFactory, XmlStorageFactory,
                      XmlStorageFactory2, ObjectStorageFactory, ValuesFreeAdapterFactory>(class_id,
                                                                                          factory);
}

}  // namespace zun::data_storage
