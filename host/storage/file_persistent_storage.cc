/*
 * Opens an XML file through the root's XML storage factory and hands its root node out as an
 * IPersistentStorage behind a one-service locator. Ownership is a chain: the locator adopts the
 * FileStorage, which adopts the node, so dropping the last reference of one link releases the
 * next. FileStorage keeps no state besides the node; calls go straight through and the node's
 * result codes come back unchanged.
 */
#include "host/storage/file_persistent_storage.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "host/counted.h"
#include "host/single_service_locator.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"

namespace zunhost {
namespace {

using zun::iid_t;
using zun::result_t;
using zun::data_storage::IStorageNode;
namespace results = zun::results;

// Forwards every operation to the XML storage's root node.
class FileStorage final : public zun::IPersistentStorage, public Counted<FileStorage> {
 public:
  explicit FileStorage(IStorageNode* node) noexcept : node_(node) {}  // adopts the reference
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  std::uint32_t AddRef() override { return Take(); }
  std::uint32_t Release() override { return Drop(); }
  // Both interface ids and id 0 get the same IPersistentStorage pointer. That serves callers
  // asking for IStorageNode too, because the storage interface extends the node interface.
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

  // The nodes answered here and by GetNode come straight from the XML storage and are not wrapped
  // in a FileStorage.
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
  // The destructor is private, so the object can't live on the stack or be deleted directly; the
  // friendship lets Counted reach it.
  friend class Counted<FileStorage>;
  ~FileStorage() { node_->Release(); }

  IStorageNode* const node_;
};

using StorageProvider = SingleServiceLocator<zun::IPersistentStorage, FileStorage>;

}  // namespace

result_t CreateFilePersistentStorage(zun::IServiceLocator* root, const char16_t* path,
                                     zun::IServiceLocator** provider) {
  // `provider` is tested on its own first because it is cleared next; from then on each failure
  // leaves null there.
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
  // Released before `r` is tested, so one call covers both success and failure.
  factory->Release();
  if (zun::Failed(r)) return r;
  if (!node) return results::kUnexpected;
  auto* storage = new (std::nothrow) FileStorage(node);
  if (!storage) {
    // No FileStorage exists to adopt the node, so its reference is given back here.
    node->Release();
    return results::kOutOfMemory;
  }
  auto* made = new (std::nothrow) StorageProvider(storage);
  if (!made) {
    // The storage already owns the node, and its destructor releases it; a node->Release() here as
    // well would drop one reference too many.
    storage->Release();
    return results::kOutOfMemory;
  }
  *provider = made;
  return results::kOk;
}

}  // namespace zunhost
