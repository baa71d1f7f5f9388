// The storage serializer: a described structure into a storage node and
// back, every field a named value or a named child node, so the stored form
// is readable and tolerant.
//
// Stored form of a structure in a node:
//  - the value unique_id (the descriptor's serialization id) first, unless
//    the no-id flag is set;
//  - each plain field a value named by the field; optional fields add the
//    bool values "<name>_enabled" / "<name>_initialized";
//  - each nested structure and each object a child node named by the field,
//    in the same form; an absent object leaves its node empty;
//  - each array a child node named by the field: values are named by their
//    index in four digits or more (0000, 0001, ...); structures are child
//    nodes named by the element's key field (a wide string marked
//    field_flags::kKey) or else by the index; two keys that the array node
//    takes for one name (the registry storage compares without case) answer
//    0x8000004D ("Found") with a trace line naming the key, and the array
//    is not written;
//  - value types with their own text form a child node holding the text as
//    the value "value".
// Writing a structure again into the same node replaces what was there:
// nested structures are opened and rewritten in place, arrays and objects
// are written afresh.
//
// Reading skips values and nodes that are missing (0x80010102, 0x80010103
// and 0x8000004C all count as missing), leaving those fields as they were,
// unless the strict flag asks otherwise.
//
// Created by class 0x79131e29 (resolving serialization ids through the
// locator's metainfo registry) and by the storage serializer factory
// (class 0x66053a85).
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/serialization/serializer_error.h"

namespace zun::data_storage {

namespace storage_serializer_flags {
// No unique_id value is written or required.
inline constexpr std::uint32_t kNoId = 0x1;
// Reading only: a missing value or node fails the call with the storage's
// code.
inline constexpr std::uint32_t kStrict = 0x2;
}  // namespace storage_serializer_flags

struct IStorageSerializer : IObject {
  static constexpr iid_t kIid = 0x16fb48d6;

  virtual result_t Serialize(const ObjectRef& object, IStorageNode* node) = 0;
  virtual result_t Serialize(IStorageNode* node, const void* object,
                             const SerializationDescriptor* descriptor) = 0;
  // With a null object->object the object is created (its descriptor taken
  // from the stored unique_id when object->descriptor is null) and `object`
  // receives it with a holder that frees it through the serializer's
  // allocator.
  virtual result_t Deserialize(AnyObject* object, IStorageNode* node) = 0;
  // Reads into an existing object.
  virtual result_t Deserialize(IStorageNode* node, void* object,
                               const SerializationDescriptor* descriptor) = 0;

 protected:
  ~IStorageSerializer() = default;
};

struct IStorageSerializerEx : IObject {
  static constexpr iid_t kIid = 0x7cc64bff;

  // `flags`: storage_serializer_flags. When a call fails and `error` is not
  // null, `*error` receives the error chain (one record per structure level
  // on the failure path, the innermost first), owned by the caller. Records
  // of a failed read are storage deserialization errors
  // (IStorageDeserializationError, storage_error.h).
  virtual result_t Serialize(const ObjectRef& object, IStorageNode* node, std::uint32_t flags,
                             ISerializerError** error) = 0;
  virtual result_t Deserialize(AnyObject* object, IStorageNode* node, std::uint32_t flags,
                               ISerializerError** error) = 0;

 protected:
  ~IStorageSerializerEx() = default;
};

// Class 0x66053a85.
struct IStorageSerializerFactory : IObject {
  static constexpr iid_t kIid = 0xe2f30fb9;

  // A storage serializer resolving ids through `source` (may be null) and,
  // with `use_registry`, the locator's metainfo registry. A null source
  // without the registry, or a null `serializer`, answers 0x80000046.
  virtual result_t CreateSerializer(IMetaInfoRegistry* source, bool use_registry,
                                    IStorageSerializerEx** serializer) = 0;

 protected:
  ~IStorageSerializerFactory() = default;
};

// Class 0xa5fd79b7.
struct IBinarySerializerFactory : IObject {
  static constexpr iid_t kIid = 0xed899ba4;

  // A binary serializer as above; `mode` must be 0 or 1.
  virtual result_t CreateSerializer(IMetaInfoRegistry* source, std::uint32_t mode,
                                    bool use_registry, IBinarySerializerEx** serializer) = 0;

 protected:
  ~IBinarySerializerFactory() = default;
};

// Walks the child nodes of a node, reading each as an object. Every
// operation runs under the critical section the enumerator was made with, so
// one enumerator may be stepped from several threads.
struct IStorageNodeEnumerator : IObject {
  static constexpr iid_t kIid = 0xa548c767;

  // Back before the first child; 0.
  virtual result_t Reset() = 0;
  // 0 while a child exists at the new position, 1 ("False") past the last;
  // 0x8000004B when the child count cannot be read.
  virtual result_t MoveNext() = 0;
  // The current child's name; 0x8000005E before the first MoveNext or past
  // the last child.
  virtual result_t GetCurrentName(wstring_t* name) = 0;
  // The current child's name and the object read from it (created as
  // IStorageSerializer::Deserialize does for an empty `object`).
  virtual result_t GetCurrent(wstring_t* name, AnyObject* object) = 0;

 protected:
  ~IStorageNodeEnumerator() = default;
};

}  // namespace zun::data_storage
