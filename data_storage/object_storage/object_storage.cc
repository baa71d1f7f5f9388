/*
 * Stores each object as one child node, named from its key, under a single parent node. Public
 * operations take the lock, check Ready, turn the key into a node name and then work on the child,
 * with the serializer moving object data in and out. Init must have succeeded first. Enumerators
 * share the same lock.
 */
#include "data_storage/object_storage/object_storage.h"

#include <string>

#include "data_storage/object_storage/object_key.h"
#include "data_storage/object_storage/object_storage_enumerator.h"
#include "data_storage/storage_serializer/storage_node_enumerator.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::data_storage {

using platform::CriticalSectionLock;

result_t ObjectStorage::Init(IStorageNode* node) noexcept {
  if (!node) return results::kInvalidArgument;
  CriticalSectionLock guard(lock_);
  node_.Assign(node);
  // Dropped first so that a failed lookup can't leave an earlier serializer in place; Ready then
  // refuses every operation.
  serializer_.reset();
  return locator()->GetInterface(IStorageSerializer::kIid, 0, serializer_.OutVoid());
}

// Called with the lock held, as Init may change both pointers.
bool ObjectStorage::Ready() const noexcept { return ZUN_INTERNAL_CHECK(node_ && serializer_); }

result_t ObjectStorage::Load(const wstring_t& key, AnyObject* object) noexcept {
  if (!object) return results::kInvalidArgument;
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  // Building the name can throw std::bad_alloc and this method is noexcept, so the work runs
  // inside Guarded.
  return Guarded(tracer(), nullptr, [&] {
    const std::string name = ObjectKeyToNodeName(key.view());
    InterfacePtr<IStorageNode> child;
    if (result_t r = node_->GetNode(name.c_str(), child.Out()); Failed(r)) return r;
    return serializer_->Deserialize(object, child.get());
  });
}

result_t ObjectStorage::Save(const wstring_t& key, const AnyObject& object) noexcept {
  if (!object.object || !object.descriptor) return results::kInvalidArgument;
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  return Guarded(tracer(), nullptr, [&] {
    const std::string name = ObjectKeyToNodeName(key.view());
    {
      InterfacePtr<IStorageNode> old;
      if (Succeeded(node_->GetNode(name.c_str(), old.Out()))) {
        // Lets go of the old child before its node is removed; the lookup only served to learn
        // whether it exists.
        old.reset();
        if (result_t r = node_->RemoveNode(name.c_str()); Failed(r)) return r;
      }
    }
    InterfacePtr<IStorageNode> child;
    if (result_t r = node_->AddNode(name.c_str(), child.Out()); Failed(r)) return r;
    // The object's holder stays alive while it is written.
    InterfacePtr<IAllocator> holder(object.holder);
    const result_t r =
        serializer_->Serialize(ObjectRef{object.object, object.descriptor}, child.get());
    if (Failed(r)) {
      // Removes the partly written child so that the key doesn't name an incomplete object. The
      // removal's own result is dropped, because the caller needs the serializer's error.
      child.reset();
      (void)node_->RemoveNode(name.c_str());
      return r;
    }
    return results::kOk;
  });
}

result_t ObjectStorage::Remove(const wstring_t& key) noexcept {
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  return Guarded(tracer(), nullptr,
                 [&] { return node_->RemoveNode(ObjectKeyToNodeName(key.view()).c_str()); });
}

// Success has two codes, kOk for present and kFalse for absent; a lookup that fails for any reason
// counts as absent.
result_t ObjectStorage::Contains(const wstring_t& key) noexcept {
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  return Guarded(tracer(), nullptr, [&] {
    InterfacePtr<IStorageNode> child;
    return Succeeded(node_->GetNode(ObjectKeyToNodeName(key.view()).c_str(), child.Out()))
               ? results::kOk
               : results::kFalse;
  });
}

result_t ObjectStorage::CreateEnumerator(IStorageNodeEnumerator** enumerator) noexcept {
  if (!enumerator) return results::kInvalidArgument;
  *enumerator = nullptr;
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  InterfacePtr<IStorageNodeEnumerator> inner;
  // The inner enumerator borrows the address of lock_, which lives in this object. The outer one
  // therefore gets `this` as its owner and keeps the storage alive.
  if (result_t r = CreateStorageNodeEnumerator(locator(), serializer_.get(), node_.get(), &lock_,
                                               inner.Out());
      Failed(r)) {
    return r;
  }
  ObjectStorageEnumerator* outer = nullptr;
  if (result_t r = CreateObject(locator(), &outer, this, inner.get()); Failed(r)) return r;
  *enumerator = outer;
  return results::kOk;
}

result_t ObjectStorage::Clear() noexcept {
  CriticalSectionLock guard(lock_);
  if (!Ready()) return results::kUnexpected;
  return Guarded(tracer(), nullptr, [&] {
    // Read once, before the removals start to change it. An empty node skips the loop and gives
    // kOk; a failure midway stops it and leaves the remaining children.
    std::uint32_t count = 0;
    if (result_t r = node_->GetNodesCount(&count); Failed(r)) return r;
    // Always the first child: every child present at the start goes,
    // whatever order the storage keeps.
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t size = 0;
      // With a null buffer the call only reports the size; the second call fills the name.
      if (result_t r = node_->GetNodeName(0, nullptr, &size); Failed(r)) return r;
      std::string name(size, ' ');
      if (result_t r = node_->GetNodeName(0, name.data(), &size); Failed(r)) return r;
      if (result_t r = node_->RemoveNode(name.c_str()); Failed(r)) return r;
    }
    return results::kOk;
  });
}

}  // namespace zun::data_storage
