// Internal to platform/registry: the process-wide state of the layer — its
// mutex, the store of every root and view, and the table of open handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

namespace zun::platform::detail {

// The roots that have keys, in the order of their handle values.
inline constexpr std::size_t kRootCount = 5;

// The index of a root that has keys (0 .. kRootCount-1), or -1.
int RootIndex(RegistryKey key) noexcept;

// What a handle refers to: a key of one store, found by its path and
// recognised by its id.
struct OpenKey {
  RegistryStore* store = nullptr;
  std::vector<std::u16string> path;
  std::uint64_t id = 0;
  std::uint32_t access = 0;  // the rights of kKeyQueryValue .. kKeyEnumerateSubKeys
};

class RegistryState {
 public:
  // The one state of the process. A fork waits for calls in progress and
  // the child starts with the mutex free.
  static RegistryState& Get();

  // Held across every call of the layer.
  std::mutex& mutex() { return mutex_; }

  // The store of root `index` and view; its directory is set on first use.
  RegistryStore& Store(int index, bool wow64_64);

  // Points root `index` at `directory` (empty: the default).
  void SetDirectory(int index, const std::string& directory);
  std::string Directory(int index);

  // A new handle for `key`; false when the table is full.
  bool AddHandle(OpenKey key, RegistryKey* handle);
  OpenKey* FindHandle(RegistryKey handle);
  bool RemoveHandle(RegistryKey handle);

 private:
  RegistryState();

  std::mutex mutex_;
  std::unique_ptr<RegistryStore> stores_[kRootCount][2];
  std::string explicit_directory_[kRootCount];  // empty: the default
  bool directory_set_[kRootCount] = {};         // stores got their directory
  std::unordered_map<std::uint32_t, OpenKey> handles_;
  std::uint32_t next_handle_ = 1;
};

// The default directory of every root, empty when none can be found.
std::string DefaultRegistryDirectory();

}  // namespace zun::platform::detail
