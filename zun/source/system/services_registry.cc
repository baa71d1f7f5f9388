/*
 * Keeps service records in a vector sorted by id and then key, and finds them by binary search.
 * RegisterServices builds a new vector and swaps it in, UnregisterServices splits off the records
 * of one key, and Lookup forwards to the object's QueryInterface. Writers hold the lock
 * exclusively, lookups share it. Key 0 is refused at registration, which leaves it free to mean
 * "no selection" in a lookup.
 */
#include "zun/source/system/services_registry.h"

#include <algorithm>

#include "zun/rtl/exception_boundary.h"
#include "zun/source/system/registry_checks.h"

namespace zun::services {
namespace {
constexpr const char* kSource = "source/root_services_registry";

// Compares the id first and the key second: (5, 9) comes before (6, 1).
struct ByServiceAndKey {
  template <class R>
  bool operator()(const R& r, std::pair<std::uint32_t, std::uint32_t> k) const {
    return std::pair(r.service_id, r.key) < k;
  }
};
}  // namespace

ServicesRegistry::~ServicesRegistry() {
  Records released(records_.get_allocator());
  {
    ExclusiveLock guard(lock_);
    released.swap(records_);
  }
}

result_t ServicesRegistry::RegisterServices(std::uint32_t key, const std::uint32_t* service_ids,
                                            std::uint32_t count, IObject* object) noexcept {
  try {
    ZUN_REGISTRY_CHECK(key != 0, kSource, 92);
    ZUN_REGISTRY_CHECK(service_ids != nullptr && count > 0, kSource, 93);
    ZUN_REGISTRY_CHECK(object != nullptr, kSource, 94);
    ExclusiveLock guard(lock_);
    ZUN_THROW_IF_FAILED(guard.result());
    // A key in use is refused even when the new service ids differ from its old ones.
    if (std::any_of(records_.begin(), records_.end(),
                    [&](const Record& r) { return r.key == key; }))
      return results::kAlreadyDone;
    // Built aside first, so that a failed allocation leaves the registry as it was.
    Records merged = records_;
    merged.reserve(records_.size() + count);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto at = std::lower_bound(merged.begin(), merged.end(), std::pair(service_ids[i], key),
                                 ByServiceAndKey{});
      merged.insert(at, Record{service_ids[i], key, InterfacePtr<IObject>(object)});
    }
    merged.swap(records_);
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t ServicesRegistry::UnregisterServices(std::uint32_t key) noexcept {
  try {
    ZUN_REGISTRY_CHECK(key != 0, kSource, 155);
    Records removed(records_.get_allocator());
    {
      ExclusiveLock guard(lock_);
      ZUN_THROW_IF_FAILED(guard.result());
      // Counted first, so that reserve can fail only while the records are untouched and the moves
      // below need no memory.
      const auto n = std::count_if(records_.begin(), records_.end(),
                                   [&](const Record& r) { return r.key == key; });
      if (n == 0) return results::kOk;
      removed.reserve(static_cast<std::size_t>(n));
      // Stable, because the remaining records must keep the order the binary search relies on.
      auto keep = std::stable_partition(records_.begin(), records_.end(),
                                        [&](const Record& r) { return r.key != key; });
      std::move(keep, records_.end(), std::back_inserter(removed));
      records_.erase(keep, records_.end());
    }
    // The removed references go after the lock is left.
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t ServicesRegistry::Lookup(std::uint32_t service_id, std::uint32_t selector,
                                  void** out) noexcept {
  try {
    ZUN_REGISTRY_CHECK(out != nullptr, kSource, 49);
    *out = nullptr;
    SharedLock guard(lock_);
    ZUN_THROW_IF_FAILED(guard.result());
    // With records (5, 2), (5, 7) and (9, 1), Lookup(5, 0) lands on key 2 and Lookup(5, 7) on key
    // 7. Lookup(5, 3) also lands on key 7, which the selector test then refuses.
    auto it = std::lower_bound(records_.begin(), records_.end(), std::pair(service_id, selector),
                               ByServiceAndKey{});
    if (it == records_.end() || it->service_id != service_id) return results::kNoInterface;
    if (selector != 0 && it->key != selector) return results::kNoInterface;
    // Called under the shared lock, which keeps the record and its reference in place. The object
    // must not register or unregister services here from inside its QueryInterface.
    return it->object->QueryInterface(service_id, out);
  } catch (...) {
    return ResultFromCaughtException();
  }
}

}  // namespace zun::services
