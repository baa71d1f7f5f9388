// ObjectStorage: named objects under one storage node, every operation
// under one critical section (zun/data_storage/object_storage.h).
#pragma once

#include "platform/sync/critical_section.h"
#include "zun/data_storage/object_storage.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class ObjectStorage final : public ServiceObject<ObjectStorage, IObjectStorage> {
 public:
  explicit ObjectStorage(IServiceLocator* locator) : ServiceObject(locator) {}

  // Holds `node` (0x80000046 when null) and the locator's storage
  // serializer (its failure code when the locator has none).
  result_t Init(IStorageNode* node) noexcept;

  result_t Load(const wstring_t& key, AnyObject* object) noexcept override;
  result_t Save(const wstring_t& key, const AnyObject& object) noexcept override;
  result_t Remove(const wstring_t& key) noexcept override;
  result_t Contains(const wstring_t& key) noexcept override;
  result_t CreateEnumerator(IStorageNodeEnumerator** enumerator) noexcept override;
  result_t Clear() noexcept override;

  // For the enumerators, which lock it too.
  platform::CriticalSection& lock() noexcept { return lock_; }

 private:
  bool Ready() const noexcept;

  platform::CriticalSection lock_;
  InterfacePtr<IStorageSerializer> serializer_;
  InterfacePtr<IStorageNode> node_;
};

}  // namespace zun::data_storage
