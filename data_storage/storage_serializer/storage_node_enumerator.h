// StorageNodeEnumerator: the child nodes of a node, one after the other,
// each read as an object by the storage serializer that owns the
// enumerator. Every operation holds the owner's critical section.
#pragma once

#include <cstdint>

#include "platform/sync/critical_section.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class StorageNodeEnumerator final
    : public ServiceObject<StorageNodeEnumerator, IStorageNodeEnumerator> {
 public:
  explicit StorageNodeEnumerator(IServiceLocator* locator) : ServiceObject(locator) {}

  // Holds `owner` and `node` with a reference; `lock` must outlive the
  // enumerator. Any of them null: 0x80000040.
  result_t Init(IStorageSerializer* owner, IStorageNode* node,
                platform::CriticalSection* lock) noexcept;

  result_t Reset() noexcept override;
  result_t MoveNext() noexcept override;
  result_t GetCurrentName(wstring_t* name) noexcept override;
  result_t GetCurrent(wstring_t* name, AnyObject* object) noexcept override;

 private:
  // The current child's name (0x8000005E outside the children).
  result_t CurrentName(wstring_t& name) noexcept;

  InterfacePtr<IStorageSerializer> owner_;
  InterfacePtr<IStorageNode> node_;
  platform::CriticalSection* lock_ = nullptr;
  std::uint32_t index_ = 0xFFFFFFFFu;  // before the first child
};

// Makes an enumerator of `node`'s children for `owner`.
result_t CreateStorageNodeEnumerator(IServiceLocator* locator, IStorageSerializer* owner,
                                     IStorageNode* node, platform::CriticalSection* lock,
                                     IStorageNodeEnumerator** enumerator) noexcept;

}  // namespace zun::data_storage
