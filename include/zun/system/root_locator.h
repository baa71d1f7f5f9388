// The root service locator (class 0x27c14243): the locator at the root of a
// host. It owns the allocator, the tracer and the registries, starts the
// standard services, and answers GetInterface for every service id.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun {

// The root's second interface: what a host needs beyond GetInterface.
struct IRootLocatorInternal : IObject {
  static constexpr iid_t kIid = 0xd7afc705;
  // Adds a locator that GetInterface asks (in the order added) for ids that
  // neither the root nor its standard services serve.
  virtual result_t AddLocator(IServiceLocator* locator) = 0;

 protected:
  ~IRootLocatorInternal() = default;
};

// Adds `locator` to the root service locator `root` (IRootLocatorInternal):
// 0, or the failure of the query or of AddLocator.
inline result_t AddLocatorToRoot(IServiceLocator* root, IServiceLocator* locator) noexcept {
  if (!root) return results::kInvalidArgument;
  void* raw = nullptr;
  if (result_t r = root->QueryInterface(IRootLocatorInternal::kIid, &raw); Failed(r)) return r;
  auto* internal = static_cast<IRootLocatorInternal*>(raw);
  const result_t r = internal->AddLocator(locator);
  internal->Release();
  return r;
}

namespace class_ids {
inline constexpr clsid_t kRootServiceLocator = 0x27c14243;
}

namespace service_ids {
inline constexpr iid_t kBinarySerializer = 0x239fc1db;
inline constexpr iid_t kStorageSerializer = 0x16fb48d6;
inline constexpr iid_t kXmlStorageFactory = 0x570372fa;
inline constexpr iid_t kXmlStorageFactory2 = 0x47eaa67d;
inline constexpr iid_t kRegistryStorageFactory = 0x65507d11;
inline constexpr iid_t kThreadPool1 = 0x0bad44eb;
inline constexpr iid_t kSyncObjectsFactory = 0x4ecb4ca0;
inline constexpr iid_t kAllocatorsFactory = 0x8b877874;
inline constexpr iid_t kTimer = 0xccd50778;
}  // namespace service_ids

}  // namespace zun
