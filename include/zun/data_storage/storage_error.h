// The storage deserialization error: what the storage serializer hands back
// when it cannot read a structure from a node. Besides the serializer
// error's result and description (ISerializerError, interface 0x04850b50) it
// names the node that was being read.
//
// Descriptions: 0x8000005D "Invalid type of the value", 0x80010102 "Value
// not found", 0x80010103 "Node not found", any other code its general text.
#pragma once

#include "zun/data_storage/storage_node.h"
#include "zun/serialization/serializer_error.h"

namespace zun::data_storage {

struct IStorageDeserializationError : IObject {
  static constexpr iid_t kIid = 0xfec74de4;

  // The node being read when the failure happened, with one reference
  // (null when none was recorded). 0x80000046 for a null `node`.
  virtual result_t GetFailedNode(IStorageNode** node) = 0;
  // The failing structure, field and element index (as the serializer
  // error's record).
  virtual result_t GetInfo(SerializerErrorInfo* info) = 0;
  // The record of the enclosing level with one reference, or null and 1
  // ("False") at the end of the chain. 0x80000046 for a null `next`.
  virtual result_t GetNested(ISerializerError** next) = 0;

 protected:
  ~IStorageDeserializationError() = default;
};

}  // namespace zun::data_storage
