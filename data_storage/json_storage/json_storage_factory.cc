/*
 * Serves both factory interfaces over one path: the forms without an auto_flush argument pass
 * false to the forms that have it, and those check the pointers and hand over to the free
 * functions with the object's own locator. No state is kept here between calls.
 */
#include "data_storage/json_storage/json_storage_factory.h"

#include "data_storage/json_storage/json_storage_open.h"

namespace zun::data_storage {

result_t JsonStorageFactory::CreateStorage(IIO* io, const JsonStorageOptions* options,
                                           IStorageNode** storage) noexcept {
  return CreateStorage(io, options, false, storage);
}

result_t JsonStorageFactory::OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options,
                                         IStorageNode** storage) noexcept {
  return OpenStorage(io, read_only, options, false, storage);
}

result_t JsonStorageFactory::CreateStorage(IIO* io, const JsonStorageOptions* options,
                                           bool auto_flush, IStorageNode** storage) noexcept {
  // options is not checked, since null there is a valid request for the defaults.
  if (!io || !storage) return results::kInvalidArgument;
  return CreateJsonStorage(locator(), io, options, auto_flush, storage);
}

result_t JsonStorageFactory::OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options,
                                         bool auto_flush, IStorageNode** storage) noexcept {
  if (!io || !storage) return results::kInvalidArgument;
  return OpenJsonStorage(locator(), io, read_only, options, auto_flush, storage);
}

}  // namespace zun::data_storage
