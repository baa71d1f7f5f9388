// DnsCache (class 0x89a14d89): the forward and the reverse table, the
// settings, and the wait of concurrent callers for a resolution another
// caller has in progress.
//
// Waiters sleep on a condition variable with a completion generation: a
// waiter reads the generation before it looks at its entry and sleeps only
// while the generation has not moved, so a completion between its look and
// its sleep is never lost. Every success or failure report moves it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "network_services/source/dns/dns_cache/cache_clock.h"
#include "network_services/source/dns/dns_cache/dns_cache_table.h"
#include "platform/sync/critical_section.h"
#include "zun/network/dns_cache.h"
#include "zun/rtl/object.h"

namespace zun::network_services::dns {

inline constexpr std::uint64_t kDefaultPositiveTtl = 864'000'000'000ull;  // 1 day
inline constexpr std::uint64_t kDefaultNegativeTtl = 36'000'000'000ull;   // 1 hour
// A waitTimeoutMs of 0: 10 minutes, in file-time units.
inline constexpr std::uint64_t kDefaultWait = 6'000'000'000ull;

class DnsCache final : public ServiceObject<DnsCache, IDnsCache, IDnsCacheSettings,
                                            IDnsCacheSettingsProperty, IResolverEvents> {
 public:
  static constexpr clsid_t kClassId = class_ids::kDnsCache;

  explicit DnsCache(IServiceLocator* locator, const CacheClock& clock = SystemCacheClock());

  // IDnsCache
  result_t CreateCachingForwardResolver(IForwardResolver* resolver,
                                        IForwardResolver** out) noexcept override;
  result_t CreateCachingReverseLookuper(IReverseLookuper* resolver,
                                        IReverseLookuper** out) noexcept override;
  result_t Clear() noexcept override;

  // IDnsCacheSettings and IDnsCacheSettingsProperty
  result_t SetSettings(const DnsCacheSettings* settings) noexcept override;
  result_t GetSettings(DnsCacheSettings* settings) noexcept override;

  // IResolverEvents
  result_t OnForwardResolution(const wstring_t& host, const CacheQueryParameters* parameters,
                               std::vector<string_t>* addresses) noexcept override;
  result_t OnReverseLookup(const string_t& address, const CacheQueryParameters* parameters,
                           std::vector<wstring_t>* host_names) noexcept override;
  result_t OnForwardResolutionFailed(const wstring_t& host,
                                     const LookupParameters* parameters) noexcept override;
  result_t OnReverseLookupFailed(const string_t& address,
                                 const LookupParameters* parameters) noexcept override;
  result_t OnForwardResolved(const wstring_t& host, const LookupParameters* parameters,
                             const std::vector<string_t>& addresses) noexcept override;
  result_t OnReverseLookedUp(const string_t& address, const LookupParameters* parameters,
                             const std::vector<wstring_t>& host_names) noexcept override;

  // For tests.
  DnsCacheTable<wstring_t, string_t>& forward_table() noexcept { return forward_; }
  DnsCacheTable<string_t, wstring_t>& reverse_table() noexcept { return reverse_; }

 private:
  template <class Table, class Key>
  result_t InternalResolve(Table& table, const Key& name, const CacheQueryParameters& parameters,
                           typename Table::Results& out);
  std::uint64_t PositiveTtl() const noexcept { return positive_ttl_.load(std::memory_order_relaxed); }
  std::uint64_t NegativeTtl() const noexcept { return negative_ttl_.load(std::memory_order_relaxed); }
  std::uint64_t TemporaryTtl() const noexcept { return temporary_ttl_.load(std::memory_order_relaxed); }
  // Derives the lifetimes the tables use from settings_; under settings_lock_.
  void ApplyTtls() noexcept;
  // Wakes every waiter of either table.
  void Completed() noexcept;

  const CacheClock& clock_;
  platform::CriticalSection settings_lock_;
  DnsCacheSettings settings_;
  // The lifetimes with their defaults for 0, each derived from one record of
  // settings_: every query reads one, and reads no lock for it.
  std::atomic<std::uint64_t> positive_ttl_;
  std::atomic<std::uint64_t> negative_ttl_;
  std::atomic<std::uint64_t> temporary_ttl_;
  DnsCacheTable<wstring_t, string_t> forward_;
  DnsCacheTable<string_t, wstring_t> reverse_;
  std::mutex completion_lock_;
  std::condition_variable completion_;
  std::uint64_t generation_ = 0;  // under completion_lock_
};

// The cache's factory getter: 0 and the factory for 0x89a14d89 (the cache)
// and 0x6c3802c3 (the caching fronts), 0x80000043 and null for any other id.
result_t GetDnsCacheFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::dns
