// The factories with settings (key_value_storage_factory.h of include/):
// storages by name in a directory.
//
// KeyValueStorageFactoryWithSettings (class 0xa126b8e4) makes the directory
// when it is missing; ProtectedKeyValueStorageFactory (0x10594d35) makes its
// missing levels with mode 0700 and gives the directory to the current user
// alone before every storage it opens, under the factory lock, so two of its
// creations never interleave their changes. Only CreateStorage differs.
// Storages outlive their factory.
#pragma once

#include <cstdint>

#include "platform/sync/critical_section.h"
#include "zun/key_value_storage/key_value_storage_factory.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class KeyValueStorageFactoryWithSettings
    : public ServiceObject<KeyValueStorageFactoryWithSettings, IKeyValueStorageFactory,
                           IKeyValueStorageFactoryConstruct, IKeyValueStorageFactorySettings> {
 public:
  static constexpr clsid_t kClassId = class_ids::kKeyValueStorageFactory;

  explicit KeyValueStorageFactoryWithSettings(IServiceLocator* locator) : ServiceObject(locator) {}
  // Virtual: the protected factory is destroyed through this class.
  virtual ~KeyValueStorageFactoryWithSettings();

  // IKeyValueStorageFactory
  result_t CreateStorage(const wstring_t& name, IKeyValueStorage** storage) noexcept override;
  result_t DeleteStorage(const wstring_t& name) noexcept override;
  // IKeyValueStorageFactoryConstruct
  result_t Construct(const IndexedKeyValueStorageFactorySettings* settings) noexcept override;
  // IKeyValueStorageFactorySettings
  result_t SetSettings(const IndexedKeyValueStorageFactorySettings* settings) noexcept override;
  result_t GetSettings(IndexedKeyValueStorageFactorySettings* settings) noexcept override;

 protected:
  enum class DirectoryUse {
    kAsItIs,   // deleting: nothing is made
    kCreate,   // made when missing
    kSecured,  // made with mode 0700 when missing, then given to the user
  };

  result_t CreateNamedStorage(const wstring_t& name, IKeyValueStorage** storage,
                              DirectoryUse use) noexcept;
  // The storage file of `name` in the directory as it is now, which is made
  // (and secured) first when `use` says so, all under the factory lock.
  wstring_t MakeStoragePath(const wstring_t& name, DirectoryUse use);
  // Gives `directory` to the current user alone; SystemErrorWithLastError on
  // failure.
  static void PrepareDirectory(const wstring_t& directory);
  bool HasDirectory() noexcept;

 private:
  void ReplaceDirectory(const IndexedKeyValueStorageFactorySettings* settings,
                        const char* operation);

  platform::CriticalSection lock_;
  wstring_t directory_;
};

class ProtectedKeyValueStorageFactory final : public KeyValueStorageFactoryWithSettings {
 public:
  static constexpr clsid_t kClassId = class_ids::kProtectedKeyValueStorageFactory;

  using KeyValueStorageFactoryWithSettings::KeyValueStorageFactoryWithSettings;

  // Needs a directory: with none it answers 0x80000046.
  result_t CreateStorage(const wstring_t& name, IKeyValueStorage** storage) noexcept override;
};

}  // namespace zun::data_storage
