#include "host/storage/file_persistent_storage.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "zun/data_storage/xml_storage.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"

namespace zunhost {
namespace {

using zun::iid_t;
using zun::result_t;
using zun::data_storage::IStorageNode;
namespace results = zun::results;

// Counting for objects the host makes on the heap.
template <class Derived>
class Counted {
 public:
  // Relaxed: taking a reference orders nothing; the last drop is acq_rel so
  // every use happens before the deletion.
  std::uint32_t Take() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Drop() noexcept {
    const std::uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<std::uint32_t> count_{1};
};

// Forwards every operation to the XML storage's root node.
class FileStorage final : public zun::IPersistentStorage, public Counted<FileStorage> {
 public:
  explicit FileStorage(IStorageNode* node) noexcept : node_(node) {}  // adopts the reference
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  std::uint32_t AddRef() override { return Take(); }
  std::uint32_t Release() override { return Drop(); }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (!out) return results::kInvalidArgument;
    if (iid != 0 && iid != zun::IPersistentStorage::kIid && iid != IStorageNode::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<zun::IPersistentStorage*>(this);
    Take();
    return results::kOk;
  }

  result_t AddNode(const char* name, IStorageNode** node) override {
    return node_->AddNode(name, node);
  }
  result_t RemoveNode(const char* name) override { return node_->RemoveNode(name); }
  result_t GetNode(std::uint32_t index, IStorageNode** node) override {
    return node_->GetNode(index, node);
  }
  result_t GetNode(const char* name, IStorageNode** node) override {
    return node_->GetNode(name, node);
  }
  result_t GetName(char* buffer, std::uint32_t* size) override {
    return node_->GetName(buffer, size);
  }
  result_t GetNodesCount(std::uint32_t* count) override { return node_->GetNodesCount(count); }
  result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) override {
    return node_->GetNodeName(index, buffer, size);
  }
  result_t GetValuesCount(std::uint32_t* count) override { return node_->GetValuesCount(count); }
  result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) override {
    return node_->GetValueName(index, buffer, size);
  }
  result_t SetValue(const char* name, const zun::Variant& value,
                    zun::data_storage::IValueFormatter* formatter) override {
    return node_->SetValue(name, value, formatter);
  }
  result_t GetValue(std::uint32_t index, zun::Variant* value,
                    zun::data_storage::IValueFormatter* parser) override {
    return node_->GetValue(index, value, parser);
  }
  result_t GetValue(const char* name, zun::Variant* value,
                    zun::data_storage::IValueFormatter* parser) override {
    return node_->GetValue(name, value, parser);
  }
  result_t Flush() override { return node_->Flush(); }

 private:
  friend class Counted<FileStorage>;
  ~FileStorage() { node_->Release(); }

  IStorageNode* const node_;
};

// Answers IPersistentStorage with the file storage.
class StorageProvider final : public zun::IServiceLocator, public Counted<StorageProvider> {
 public:
  explicit StorageProvider(FileStorage* storage) noexcept : storage_(storage) {}  // adopts
  StorageProvider(const StorageProvider&) = delete;
  StorageProvider& operator=(const StorageProvider&) = delete;

  std::uint32_t AddRef() override { return Take(); }
  std::uint32_t Release() override { return Drop(); }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (!out) return results::kInvalidArgument;
    if (iid != 0 && iid != zun::IServiceLocator::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<zun::IServiceLocator*>(this);
    Take();
    return results::kOk;
  }
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (!out) return results::kInvalidArgument;
    if (iid != zun::IPersistentStorage::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    storage_->AddRef();
    *out = static_cast<zun::IPersistentStorage*>(storage_);
    return results::kOk;
  }

 private:
  friend class Counted<StorageProvider>;
  ~StorageProvider() { storage_->Release(); }

  FileStorage* const storage_;
};

}  // namespace

result_t CreateFilePersistentStorage(zun::IServiceLocator* root, const char16_t* path,
                                     zun::IServiceLocator** provider) {
  if (!provider) return results::kInvalidArgument;
  *provider = nullptr;
  if (!root || !path) return results::kInvalidArgument;
  void* out = nullptr;
  result_t r = root->GetInterface(zun::service_ids::kXmlStorageFactory, 0, &out);
  if (zun::Failed(r)) return r;
  if (!out) return results::kNoInterface;
  auto* factory = static_cast<zun::data_storage::IXmlStorageFactory*>(out);
  IStorageNode* node = nullptr;
  r = factory->CreateFromFile(path, /*read_only=*/false, &node);
  factory->Release();
  if (zun::Failed(r)) return r;
  if (!node) return results::kUnexpected;
  auto* storage = new (std::nothrow) FileStorage(node);
  if (!storage) {
    node->Release();
    return results::kOutOfMemory;
  }
  auto* made = new (std::nothrow) StorageProvider(storage);
  if (!made) {
    storage->Release();
    return results::kOutOfMemory;
  }
  *provider = made;
  return results::kOk;
}

}  // namespace zunhost
