/*
 * Creates an object storage and initialises it over the caller's node, handing it out only when
 * both steps succeed.
 */
#include "data_storage/object_storage/object_storage_factory.h"

#include "data_storage/object_storage/object_storage.h"

namespace zun::data_storage {

result_t ObjectStorageFactory::CreateObjectStorage(IStorageNode* node,
                                                   IObjectStorage** storage) noexcept {
  if (!storage) return results::kInvalidArgument;
  *storage = nullptr;
  ObjectStorage* made = nullptr;
  if (result_t r = CreateObject(locator(), &made); Failed(r)) return r;
  if (result_t r = made->Init(node); Failed(r)) {
    // Drops the reference from creation, which on success passes to the caller instead.
    made->Release();
    return r;
  }
  *storage = made;
  return results::kOk;
}

}  // namespace zun::data_storage
