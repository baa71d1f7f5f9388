// StorageDeserializationError: one link of the error chain a failed read of
// the storage serializer hands back; it names the node being read
// (zun/data_storage/storage_error.h).
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_error.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class StorageDeserializationError final
    : public ServiceObject<StorageDeserializationError, ISerializerError,
                           IStorageDeserializationError> {
 public:
  // `node`, `descriptor` and `row` may be null. `context` is the element
  // index inside arrays, else 0xFFFFFFFF.
  StorageDeserializationError(IServiceLocator* locator, IStorageNode* node, result_t result,
                              const SerializationDescriptor* descriptor, const FieldDescriptor* row,
                              std::uint32_t context);

  // ISerializerError
  result_t GetResult(result_t* result) noexcept override;
  result_t GetDescription(wstring_t* description) noexcept override;
  // IStorageDeserializationError
  result_t GetFailedNode(IStorageNode** node) noexcept override;
  result_t GetInfo(SerializerErrorInfo* info) noexcept override;
  result_t GetNested(ISerializerError** next) noexcept override;

  // Appends `record` at the end of the chain (taking a reference).
  void Append(StorageDeserializationError* record) noexcept;

 private:
  result_t result_;
  InterfacePtr<IStorageNode> node_;
  bool simple_field_;
  std::uint32_t context_;
  SerializationDescriptor descriptor_;
  FieldDescriptor row_;
  InterfacePtr<StorageDeserializationError> next_;
};

}  // namespace zun::data_storage
