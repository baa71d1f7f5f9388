#include "data_storage/storage_serializer/storage_deserialization_error.h"

#include "platform/check/internal_check.h"
#include "zun/rtl/result_text.h"

namespace zun::data_storage {

StorageDeserializationError::StorageDeserializationError(IServiceLocator* locator,
                                                         IStorageNode* node, result_t result,
                                                         const SerializationDescriptor* descriptor,
                                                         const FieldDescriptor* row,
                                                         std::uint32_t context)
    : ServiceObject(locator),
      result_(result),
      node_(node),
      simple_field_(row && row->flags < field_flags::kSimpleFieldLimit),
      context_(context),
      descriptor_(descriptor ? *descriptor : SerializationDescriptor{}),
      row_(row ? *row : kEndFieldRow) {}

result_t StorageDeserializationError::GetResult(result_t* result) noexcept {
  if (!result) return results::kInvalidArgument;
  *result = result_;
  return results::kOk;
}

result_t StorageDeserializationError::GetDescription(wstring_t* description) noexcept {
  if (!description) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    switch (result_) {
      case results::kInvalidType:
        *description = u"Invalid type of the value";
        break;
      case results::kFileNotFound:
        *description = u"Value not found";
        break;
      case results::kPathNotFound:
        *description = u"Node not found";
        break;
      default:
        ResultCodeToText(result_, *description);
    }
    return results::kOk;
  });
}

result_t StorageDeserializationError::GetFailedNode(IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = node_.get();
  if (*node) (*node)->AddRef();
  return results::kOk;
}

result_t StorageDeserializationError::GetInfo(SerializerErrorInfo* info) noexcept {
  if (!info) return results::kInvalidArgument;
  info->text.clear();
  info->wide_text.clear();
  info->simple_field = simple_field_;
  info->context = context_;
  info->descriptor = descriptor_;
  info->field = row_;
  return results::kOk;
}

result_t StorageDeserializationError::GetNested(ISerializerError** next) noexcept {
  if (!next) return results::kInvalidArgument;
  *next = nullptr;
  if (!next_) return results::kFalse;
  *next = next_.get();
  (*next)->AddRef();
  return results::kOk;
}

void StorageDeserializationError::Append(StorageDeserializationError* record) noexcept {
  StorageDeserializationError* last = this;
  while (last->next_) last = last->next_.get();
  last->next_.Assign(record);
}

}  // namespace zun::data_storage
