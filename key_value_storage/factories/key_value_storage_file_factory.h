// KeyValueStorageFileFactory (class 0xfdff45e2): storages by full path, as
// given (no directory is made), also as in-memory copies; no settings.
#pragma once

#include "key_value_storage/factories/storage_files.h"
#include "zun/key_value_storage/key_value_storage_factory.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class KeyValueStorageFileFactory final
    : public ServiceObject<KeyValueStorageFileFactory, IKeyValueStorageFileFactory,
                           IKeyValueStorageFileDeleter> {
 public:
  static constexpr clsid_t kClassId = class_ids::kKeyValueStorageFileFactory;

  explicit KeyValueStorageFileFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateStorage(const wstring_t& path, IKeyValueStorage** storage) noexcept override;
  result_t OpenStorageInMemory(const wstring_t& path, IKeyValueStorage** storage) noexcept override;
  result_t DeleteStorage(const wstring_t& path) noexcept override;

 private:
  result_t Create(const wstring_t& path, IKeyValueStorage** storage, OpenAs how) noexcept;
};

}  // namespace zun::data_storage
