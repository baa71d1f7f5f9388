/*
 * Keeps class factories in a vector sorted by class id, so registering, removing and looking up
 * share one binary search. Changes take the lock exclusively and lookups take it shared.
 * References the registry gives up move to a local that outlives the lock, because a last release
 * runs the factory's own code. Exceptions stop at the noexcept methods and come back as result
 * codes.
 */
#include "zun/source/system/root_factory_registry.h"

#include <algorithm>

#include "zun/rtl/exception_boundary.h"
#include "zun/source/system/registry_checks.h"

namespace zun::services {
namespace {
constexpr const char* kSource = "source/root_factory_registry";
}  // namespace

RootFactoryRegistry::~RootFactoryRegistry() {
  // Declared outside the locked block, so the factories are released only after the lock is left.
  Records released(records_.get_allocator());
  {
    ExclusiveLock guard(lock_);
    released.swap(records_);
  }
}

// The caller must hold lock_. With ids 10, 20 and 30, asking for 20 or for 15 gives the record of
// 20, so callers compare the id before using it.
RootFactoryRegistry::Records::iterator RootFactoryRegistry::LowerBound(clsid_t class_id) {
  return std::lower_bound(records_.begin(), records_.end(), class_id,
                          [](const Record& r, clsid_t id) { return r.class_id < id; });
}

result_t RootFactoryRegistry::RegisterFactory(clsid_t class_id, IObjectFactory* factory) noexcept {
  try {
    ZUN_REGISTRY_CHECK(factory != nullptr, kSource, 63);
    ZUN_REGISTRY_CHECK(class_id != 0, kSource, 64);
    ExclusiveLock guard(lock_);
    ZUN_THROW_IF_FAILED(guard.result());
    auto it = LowerBound(class_id);
    // A second registration changes nothing: the first factory stays.
    if (it != records_.end() && it->class_id == class_id) return results::kAlreadyExists;
    records_.insert(it, Record{class_id, InterfacePtr<IObjectFactory>(factory)});
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t RootFactoryRegistry::UnregisterFactory(clsid_t class_id) noexcept {
  try {
    ZUN_REGISTRY_CHECK(class_id != 0, kSource, 97);
    InterfacePtr<IObjectFactory> removed;
    {
      ExclusiveLock guard(lock_);
      ZUN_THROW_IF_FAILED(guard.result());
      auto it = LowerBound(class_id);
      if (it == records_.end() || it->class_id != class_id) {
        ZUN_INTERNAL_CHECK_FAILED();
        return results::kNotFound;
      }
      removed = std::move(it->factory);
      records_.erase(it);
    }
    // Released outside the lock.
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t RootFactoryRegistry::GetFactory(clsid_t class_id, IObjectFactory** out) noexcept {
  try {
    ZUN_REGISTRY_CHECK(out != nullptr, kSource, 35);
    ZUN_REGISTRY_CHECK(class_id != 0, kSource, 36);
    *out = nullptr;
    // Held until the reference is added, so a concurrent UnregisterFactory cannot drop the last
    // one in between.
    SharedLock guard(lock_);
    ZUN_THROW_IF_FAILED(guard.result());
    auto it = LowerBound(class_id);
    if (it == records_.end() || it->class_id != class_id) return results::kNotFound;
    *out = it->factory.get();
    (*out)->AddRef();
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

}  // namespace zun::services
