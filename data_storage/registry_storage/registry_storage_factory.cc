#include "data_storage/registry_storage/registry_storage_factory.h"

#include "data_storage/registry_storage/registry_storage.h"

namespace zun::data_storage {

result_t RegistryStorageFactory::Open(const char* path, IStorageNode** storage,
                                      bool create) noexcept {
  const std::uint8_t view = registry_views::kDefault;
  return OpenWithView(path, &view, create, storage);
}

result_t RegistryStorageFactory::OpenWithView(const char* path, const std::uint8_t* view,
                                              bool create, IStorageNode** storage) noexcept {
  if (!storage) return results::kInvalidArgument;
  *storage = nullptr;
  if (!path) return results::kInvalidArgument;
  RegistryStorage* root = nullptr;
  if (result_t r = CreateObject(locator(), &root); Failed(r)) return r;
  if (result_t r = root->OpenPath(path, view ? *view : registry_views::kDefault, create);
      Failed(r)) {
    root->Release();
    return r;
  }
  *storage = root;
  return results::kOk;
}

}  // namespace zun::data_storage
