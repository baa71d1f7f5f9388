// The caching fronts: CachingForwardResolver and CachingReverseLookuper. A
// front asks the cache first and calls its resolver only when the cache
// hands the request back, then reports the outcome to the cache; on every
// way out after that hand-back without a report (an exception included) it
// reports a failure, so that no key stays in progress.
//
// The forward front asks for a name with non-ASCII characters in its ASCII
// form, the form the resolver reports late answers under; a name that does
// not convert is used as given. It always asks the cache with
// convertIdnToUnicode false.
#pragma once

#include "zun/network/dns_cache.h"
#include "zun/rtl/iobject.h"

namespace zun::network_services::dns {

// A front over `resolver` bound to `cache`, made with `locator`.
result_t CreateCachingFront(IServiceLocator* locator, IForwardResolver* resolver,
                            IResolverEvents* cache, IForwardResolver** out) noexcept;
result_t CreateCachingFront(IServiceLocator* locator, IReverseLookuper* resolver,
                            IResolverEvents* cache, IReverseLookuper** out) noexcept;

// The creation road of class 0x6c3802c3: a new resolver of its class through
// the locator's factory registry, the cache the locator serves under
// 0x4bc2df50, and a front over both.
struct CachingResolversClass {
  static constexpr clsid_t kClassId = class_ids::kCachingResolvers;
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept;
};

}  // namespace zun::network_services::dns
