// The object storage: whole serializable objects kept under names in one
// storage node. Each object is one child node named after its key (the
// key's UTF-16 units each encoded as UTF-8, a surrogate by itself in three
// bytes), written and read by the locator's storage serializer. Every
// operation, and every operation of its enumerators, runs under one lock of
// the object storage, so one object storage may be used from many threads.
//
// Made by class 0x3138f78d over a node the caller supplies.
#pragma once

#include "zun/data_storage/storage_node.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/string.h"
#include "zun/serialization/descriptor.h"

namespace zun::data_storage {

struct IObjectStorage : IObject {
  static constexpr iid_t kIid = 0xde276f45;

  // Fills `*object` from the child of `key` (with a null object->object the
  // object is created, as IStorageSerializer::Deserialize does). The
  // storage's not-found code when there is none.
  virtual result_t Load(const wstring_t& key, AnyObject* object) = 0;
  // Replaces the child of `key` with a fresh one holding `object`. When
  // writing fails no child of that key is left; when the old child cannot be
  // removed it stays and nothing is written.
  virtual result_t Save(const wstring_t& key, const AnyObject& object) = 0;
  virtual result_t Remove(const wstring_t& key) = 0;
  // 0 when a child of that key exists, 1 ("False") otherwise.
  virtual result_t Contains(const wstring_t& key) = 0;
  // The stored objects one after the other. The enumerator keeps this
  // object storage alive.
  virtual result_t CreateEnumerator(IStorageNodeEnumerator** enumerator) = 0;
  // Removes every child of the node.
  virtual result_t Clear() = 0;

 protected:
  ~IObjectStorage() = default;
};

struct IObjectStorageFactory : IObject {
  static constexpr iid_t kIid = 0x6e70fd8a;

  // An object storage over `node`; 0x80000046 for a null node or out
  // pointer. The locator must serve the storage serializer (0x16fb48d6).
  virtual result_t CreateObjectStorage(IStorageNode* node, IObjectStorage** storage) = 0;

 protected:
  ~IObjectStorageFactory() = default;
};

}  // namespace zun::data_storage
