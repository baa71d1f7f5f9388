// RegistryStorage: the storage node over one open registry key
// (zun/data_storage/registry_storage.h says what it stores and how).
//
// A child holds its own key handle and nothing of its parent, so releasing
// the parent first leaves the child working. The object holds no lock:
// callers that share one between threads serialise their calls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"
#include "zun/data_storage/storage_node.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class RegistryStorage final : public ServiceObject<RegistryStorage, IStorageNode> {
 public:
  explicit RegistryStorage(IServiceLocator* locator) : ServiceObject(locator) {}
  ~RegistryStorage();

  // Opens (or, with `create`, creates) the key of `path`, a root name and a
  // subkey path. Any key held before is closed first.
  result_t OpenPath(const char* path, std::uint8_t view, bool create) noexcept;
  // Opens `sub_key` below `parent` (no root lookup); the node's name is
  // `sub_key`.
  result_t OpenBelow(platform::RegistryKey parent, const char* sub_key, std::uint8_t view,
                     bool create) noexcept;

  // ---- IStorageNode ----
  result_t AddNode(const char* name, IStorageNode** node) noexcept override;
  result_t RemoveNode(const char* name) noexcept override;
  result_t GetNode(std::uint32_t index, IStorageNode** node) noexcept override;
  result_t GetNode(const char* name, IStorageNode** node) noexcept override;
  result_t GetName(char* buffer, std::uint32_t* size) noexcept override;
  result_t GetNodesCount(std::uint32_t* count) noexcept override;
  result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t GetValuesCount(std::uint32_t* count) noexcept override;
  result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t SetValue(const char* name, const Variant& value,
                    IValueFormatter* formatter) noexcept override;
  result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) noexcept override;
  result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept override;
  result_t Flush() noexcept override { return results::kOk; }

  platform::RegistryKey key() const noexcept { return key_; }
  std::uint8_t view() const noexcept { return view_; }

 private:
  result_t Open(platform::RegistryKey parent, const char* sub_key, std::uint8_t view,
                bool create) noexcept;
  result_t Child(const char* name, bool create, IStorageNode** node) noexcept;
  result_t DeleteSubKey(const char* name) noexcept;
  result_t FormatValue(const char* name, const Variant& value, IValueFormatter* formatter);
  void CloseKey() noexcept;

  platform::RegistryKey key_ = platform::kNullRegistryKey;
  std::string name_;
  std::uint8_t view_ = 0;
};

}  // namespace zun::data_storage
