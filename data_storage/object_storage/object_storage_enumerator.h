// The enumerator of an object storage: the storage serializer's node
// enumerator over the same node and lock, holding the object storage so
// that the lock it borrows outlives it whatever order callers release in.
#pragma once

#include "data_storage/object_storage/object_storage.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class ObjectStorageEnumerator final
    : public ServiceObject<ObjectStorageEnumerator, IStorageNodeEnumerator> {
 public:
  ObjectStorageEnumerator(IServiceLocator* locator, ObjectStorage* owner,
                          IStorageNodeEnumerator* inner)
      : ServiceObject(locator), owner_(owner), inner_(inner) {}

  result_t Reset() noexcept override { return inner_->Reset(); }
  result_t MoveNext() noexcept override { return inner_->MoveNext(); }
  result_t GetCurrentName(wstring_t* name) noexcept override {
    return inner_->GetCurrentName(name);
  }
  result_t GetCurrent(wstring_t* name, AnyObject* object) noexcept override {
    return inner_->GetCurrent(name, object);
  }

 private:
  // Declared first, released last: the inner enumerator uses its lock.
  InterfacePtr<ObjectStorage> owner_;
  InterfacePtr<IStorageNodeEnumerator> inner_;
};

}  // namespace zun::data_storage
