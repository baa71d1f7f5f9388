/*
 * Walks a node's children by index and has the owning serializer turn the current one into an
 * object. The factory creates and initialises the enumerator; MoveNext must then succeed once
 * before a name or object can be fetched. Position and node access are guarded by a lock borrowed
 * from the owner.
 */
#include "data_storage/storage_serializer/storage_node_enumerator.h"

#include <string>

#include "zun/rtl/wide_utf8.h"

namespace zun::data_storage {
namespace {

constexpr std::uint32_t kBeforeFirst = 0xFFFFFFFFu;

}  // namespace

result_t StorageNodeEnumerator::Init(IStorageSerializer* owner, IStorageNode* node,
                                     platform::CriticalSection* lock) noexcept {
  if (!owner || !node || !lock) return results::kUnexpected;
  owner_.Assign(owner);
  node_.Assign(node);
  // The other methods test only lock_, so a non-null lock_ has to mean that owner_ and node_ are
  // set too.
  lock_ = lock;
  return results::kOk;
}

result_t StorageNodeEnumerator::Reset() noexcept {
  if (!lock_) return results::kNotInitialized;
  platform::CriticalSectionLock hold(*lock_);
  index_ = kBeforeFirst;
  return results::kOk;
}

result_t StorageNodeEnumerator::MoveNext() noexcept {
  if (!lock_) return results::kNotInitialized;
  platform::CriticalSectionLock hold(*lock_);
  std::uint32_t count = 0;
  if (Failed(node_->GetNodesCount(&count))) return results::kUnspecified;
  // Past the end the position stays just past the last child.
  if (index_ == kBeforeFirst || index_ < count) ++index_;
  // With two children, index_ wraps from 0xFFFFFFFF to 0, then goes to 1 and 2; at 2 the answer is
  // kFalse.
  return index_ < count ? results::kOk : results::kFalse;
}

// Takes no lock itself: both callers already hold it.
result_t StorageNodeEnumerator::CurrentName(wstring_t& name) noexcept {
  if (index_ == kBeforeFirst) return results::kInvalidIndex;
  std::uint32_t size = 0;
  // The null buffer asks for the size alone; any failure here becomes kInvalidIndex.
  if (Failed(node_->GetNodeName(index_, nullptr, &size)) || size == 0)
    return results::kInvalidIndex;
  return Guarded(tracer(), nullptr, [&] {
    std::string buffer(size, '\0');
    std::uint32_t room = size;
    if (Failed(node_->GetNodeName(index_, buffer.data(), &room))) return results::kInvalidIndex;
    // Cuts at the first zero, so neither terminator nor padding gets into the name.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    Utf8ToWideLenient(buffer, name);
    return results::kOk;
  });
}

result_t StorageNodeEnumerator::GetCurrentName(wstring_t* name) noexcept {
  if (!name) return results::kInvalidArgument;
  if (!lock_) return results::kNotInitialized;
  platform::CriticalSectionLock hold(*lock_);
  return CurrentName(*name);
}

result_t StorageNodeEnumerator::GetCurrent(wstring_t* name, AnyObject* object) noexcept {
  if (!name || !object) return results::kInvalidArgument;
  if (!lock_) return results::kNotInitialized;
  platform::CriticalSectionLock hold(*lock_);
  // The name is written first, so it stays set even if reading the object fails.
  if (result_t r = CurrentName(*name); Failed(r)) return r;
  InterfacePtr<IStorageNode> child;
  if (Failed(node_->GetNode(index_, child.Out()))) return results::kInvalidIndex;
  return owner_->Deserialize(object, child.get());
}

result_t CreateStorageNodeEnumerator(IServiceLocator* locator, IStorageSerializer* owner,
                                     IStorageNode* node, platform::CriticalSection* lock,
                                     IStorageNodeEnumerator** enumerator) noexcept {
  if (!enumerator) return results::kInvalidArgument;
  *enumerator = nullptr;
  StorageNodeEnumerator* made = nullptr;
  if (result_t r = CreateObject(locator, &made); Failed(r)) return r;
  if (result_t r = made->Init(owner, node, lock); Failed(r)) {
    // Drops the reference from CreateObject; on success that same reference passes to the caller.
    made->Release();
    return r;
  }
  *enumerator = made;
  return results::kOk;
}

}  // namespace zun::data_storage
