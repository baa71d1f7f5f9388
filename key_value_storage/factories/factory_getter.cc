#include "key_value_storage/factories/factory_getter.h"

#include "key_value_storage/factories/key_value_storage_factory.h"
#include "key_value_storage/factories/key_value_storage_file_factory.h"
#include "zun/rtl/static_factory.h"

namespace zun::data_storage {

result_t GetKeyValueStorageFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case KeyValueStorageFactoryWithSettings::kClassId:
      *factory = StaticFactory<KeyValueStorageFactoryWithSettings>::Get();
      return results::kOk;
    case ProtectedKeyValueStorageFactory::kClassId:
      *factory = StaticFactory<ProtectedKeyValueStorageFactory>::Get();
      return results::kOk;
    case KeyValueStorageFileFactory::kClassId:
      *factory = StaticFactory<KeyValueStorageFileFactory>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::data_storage
