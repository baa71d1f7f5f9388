/*
 * Creates serializers bound to a descriptor source chosen by the caller. Both factories check
 * their arguments in the same order, then build the object through the shared CreateInstance
 * helper with their own locator.
 */
#include "data_storage/storage_serializer/serializer_factories.h"

#include "data_storage/storage_serializer/storage_serializer.h"
#include "platform/check/internal_check.h"
#include "serialization/source/binary_serializer.h"

namespace zun::data_storage {

result_t BinarySerializerFactory::CreateSerializer(IMetaInfoRegistry* source, std::uint32_t mode,
                                                   bool use_registry,
                                                   IBinarySerializerEx** serializer) noexcept {
  // Checked before anything else because the next statement writes through the pointer. From there
  // on, a refused call leaves the caller with null.
  if (!ZUN_INTERNAL_CHECK(serializer != nullptr)) return results::kInvalidArgument;
  *serializer = nullptr;
  // A null source is accepted only together with use_registry; with neither, the serializer would
  // have nowhere to get descriptors from.
  if (!ZUN_INTERNAL_CHECK(source != nullptr || use_registry)) return results::kInvalidArgument;
  return CreateInstance<serialization::BinarySerializer>(locator(), IBinarySerializerEx::kIid,
                                                         reinterpret_cast<void**>(serializer),
                                                         source, mode, use_registry);
}

result_t StorageSerializerFactory::CreateSerializer(IMetaInfoRegistry* source, bool use_registry,
                                                    IStorageSerializerEx** serializer) noexcept {
  if (!ZUN_INTERNAL_CHECK(serializer != nullptr)) return results::kInvalidArgument;
  *serializer = nullptr;
  // The same rule as for binary serializers: a source, the registry, or both.
  if (!ZUN_INTERNAL_CHECK(source != nullptr || use_registry)) return results::kInvalidArgument;
  // Unlike the binary serializer, this one takes no mode.
  return CreateInstance<StorageSerializer>(locator(), IStorageSerializerEx::kIid,
                                           reinterpret_cast<void**>(serializer), source,
                                           use_registry);
}

}  // namespace zun::data_storage
