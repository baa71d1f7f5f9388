/*
 * Answers queries on a failed storage read from the result and node the record was constructed
 * with.
 */
#include "data_storage/storage_serializer/storage_deserialization_error.h"

#include "platform/check/internal_check.h"
#include "zun/rtl/result_text.h"

namespace zun::data_storage {

result_t StorageDeserializationError::GetDescription(wstring_t* description) noexcept {
  if (!description) return results::kInvalidArgument;
  // Assigning the text may throw, and an exception must not leave a noexcept method, so the switch
  // runs inside Guarded.
  return Guarded(tracer(), nullptr, [&] {
    switch (result()) {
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
        ResultCodeToText(result(), *description);
    }
    return results::kOk;
  });
}

result_t StorageDeserializationError::GetFailedNode(IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = node_.get();
  // The caller gets a reference of its own to release; a record without a node yields null and
  // still kOk.
  if (*node) (*node)->AddRef();
  return results::kOk;
}

}  // namespace zun::data_storage
