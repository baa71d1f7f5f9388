/*
 * Resolves a class id against the three factory classes named in the template argument list, so a
 * further class becomes reachable through this getter only by joining that list.
 */
#include "key_value_storage/factories/factory_getter.h"

#include "key_value_storage/factories/key_value_storage_factory.h"
#include "key_value_storage/factories/key_value_storage_file_factory.h"
#include "zun/rtl/static_factory.h"

namespace zun::data_storage {

result_t GetKeyValueStorageFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<KeyValueStorageFactoryWithSettings, ProtectedKeyValueStorageFactory,
                      KeyValueStorageFileFactory>(class_id, factory);
}

}  // namespace zun::data_storage
