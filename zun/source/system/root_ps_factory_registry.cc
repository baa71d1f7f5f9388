/*
 * Maps interface ids to factories, with one mutex guarding the map. Registering and removing check
 * the id first and then change the map under the lock, while GetFactory hands out an extra
 * reference. Removed factories leave the map under the lock but are released after it.
 */
#include "zun/source/system/root_ps_factory_registry.h"

#include "zun/rtl/exception_boundary.h"
#include "zun/source/system/registry_checks.h"

namespace zun::services {
namespace {
constexpr const char* kSource = "source/ps_factory_registry";
}  // namespace

RootPSFactoryRegistry::~RootPSFactoryRegistry() {
  std::map<iid_t, InterfacePtr<IObject>> released;
  {
    std::lock_guard guard(lock_);
    released.swap(factories_);
  }
}

result_t RootPSFactoryRegistry::RegisterFactory(iid_t id, IObject* factory) noexcept {
  try {
    ZUN_REGISTRY_CHECK(id != 0, kSource, 36);
    ZUN_REGISTRY_CHECK(factory != nullptr, kSource, 37);
    std::lock_guard guard(lock_);
    // try_emplace leaves an existing entry alone, so the first factory registered for an id stays.
    const bool inserted = factories_.try_emplace(id, InterfacePtr<IObject>(factory)).second;
    return inserted ? results::kOk : results::kAlreadyDone;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t RootPSFactoryRegistry::UnregisterFactory(iid_t id) noexcept {
  try {
    ZUN_REGISTRY_CHECK(id != 0, kSource, 58);
    // Outlives the guard below, so the reference is dropped with the lock free.
    InterfacePtr<IObject> removed;
    {
      std::lock_guard guard(lock_);
      auto it = factories_.find(id);
      if (it == factories_.end()) return results::kAlreadyDone;
      removed = std::move(it->second);
      factories_.erase(it);
    }
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t RootPSFactoryRegistry::GetFactory(iid_t id, IObject** out) noexcept {
  if (!out) return results::kInvalidArgument;
  // Covers the AddRef too, so the factory cannot be released between the find and the AddRef.
  std::lock_guard guard(lock_);
  auto it = factories_.find(id);
  if (it == factories_.end()) {
    *out = nullptr;
    return results::kNotFound;
  }
  *out = it->second.get();
  (*out)->AddRef();
  return results::kOk;
}

}  // namespace zun::services
