// StorageDeserializationError: one link of the error chain a failed read of
// the storage serializer hands back; it names the node being read
// (zun/data_storage/storage_error.h).
#pragma once

#include <cstdint>

#include "serialization/source/error_record.h"
#include "zun/data_storage/storage_error.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class StorageDeserializationError final
    : public ServiceObject<StorageDeserializationError, ISerializerError,
                           IStorageDeserializationError>,
      public serialization::ErrorRecord<StorageDeserializationError> {
 public:
  // `node`, `descriptor` and `row` may be null. `context` is the element
  // index inside arrays, else 0xFFFFFFFF.
  StorageDeserializationError(IServiceLocator* locator, IStorageNode* node, result_t result,
                              const SerializationDescriptor* descriptor, const FieldDescriptor* row,
                              std::uint32_t context)
      : ServiceObject(locator), ErrorRecord(result, descriptor, row, context), node_(node) {}

  // ISerializerError
  result_t GetResult(result_t* result) noexcept override { return CopyResult(result); }
  result_t GetDescription(wstring_t* description) noexcept override;
  // IStorageDeserializationError
  result_t GetFailedNode(IStorageNode** node) noexcept override;
  result_t GetInfo(SerializerErrorInfo* info) noexcept override { return CopyInfo(info); }
  result_t GetNested(ISerializerError** next) noexcept override { return CopyNext(next); }

 private:
  InterfacePtr<IStorageNode> node_;
};

}  // namespace zun::data_storage
