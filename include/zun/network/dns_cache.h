// The DNS cache (class 0x89a14d89, served as a service under 0x4bc2df50) and
// its caching fronts (class 0x6c3802c3).
//
// The cache keeps the outcome of forward resolutions (host name to address
// texts) and reverse lookups (address text to host names) for a time to
// live, and gives concurrent callers of one name a single resolution: the
// first caller resolves, the others wait for its report. It resolves nothing
// itself; it learns through IResolverEvents, from its fronts and from the
// late results of the resolvers they wrap.
//
// A caching front is an IForwardResolver or IReverseLookuper over a real
// resolver: it answers from the cache and calls the resolver only on a miss.
// Class 0x6c3802c3 makes a front over a new ForwardResolver (for 0xbd2ce545)
// or ReverseLookuper (for 0x2b7b7d60) and the cache the locator serves under
// 0x4bc2df50. A front keys the cache by the name it is given; a forward
// front asks for a name with non-ASCII characters in its ASCII form.
//
// Keys compare exactly: two names that differ in letter case are two
// entries.
#pragma once

#include <cstdint>

#include "zun/network/resolver.h"
#include "zun/network/resolver_events.h"
#include "zun/rtl/iobject.h"

namespace zun {

// Times in 100-nanosecond units. 0 stands for the default where a lifetime
// is used; the record keeps what was set.
struct DnsCacheSettings {
  std::uint64_t positiveTtl;       // resolved entries; 0: 1 day
  std::uint64_t negativeTtl;       // failed entries; 0: 1 hour
  std::uint32_t maxForwardEntries; // 0 = no limit
  std::uint32_t maxReverseEntries; // 0 = no limit
};

struct IDnsCache : IObject {
  static constexpr iid_t kIid = 0x4bc2df50;
  // A front over `resolver` bound to this cache; it subscribes the cache to
  // the resolver's late results when the resolver offers them.
  virtual result_t CreateCachingForwardResolver(IForwardResolver* resolver,
                                                IForwardResolver** out) = 0;
  virtual result_t CreateCachingReverseLookuper(IReverseLookuper* resolver,
                                                IReverseLookuper** out) = 0;
  // Removes every entry; callers waiting for a removed entry get 0x8000004c.
  virtual result_t Clear() = 0;

 protected:
  ~IDnsCache() = default;
};

struct IDnsCacheSettings : IObject {
  static constexpr iid_t kIid = 0x568df0e9;
  // 0x80000046 for null. A lowered limit evicts the entries that expire
  // soonest at once; a limit where there was none trims at the next new name.
  virtual result_t SetSettings(const DnsCacheSettings* settings) = 0;

 protected:
  ~IDnsCacheSettings() = default;
};

struct IDnsCacheSettingsProperty : IObject {
  static constexpr iid_t kIid = 0xfe386c9d;
  virtual result_t SetSettings(const DnsCacheSettings* settings) = 0;
  virtual result_t GetSettings(DnsCacheSettings* settings) = 0;

 protected:
  ~IDnsCacheSettingsProperty() = default;
};

namespace class_ids {
inline constexpr clsid_t kDnsCache = 0x89a14d89;
inline constexpr clsid_t kCachingResolvers = 0x6c3802c3;
}  // namespace class_ids

}  // namespace zun
