/*
 * Keeps resolved names and addresses in two tables, one per direction, and lets callers that ask
 * for something already being resolved wait for its outcome. A query goes through InternalResolve,
 * which answers from the table or hands the request back for the caller to resolve. The later
 * report stores results or a failure in the table and only then calls Completed, which wakes the
 * waiters to look again. Reversed, that order could send a waiter back to sleep on an entry still
 * in progress. Lifetimes are derived from the settings under a lock and read without it.
 */
#include "network_services/source/dns/dns_cache/dns_cache.h"

#include <algorithm>
#include <chrono>

#include "network_services/source/dns/dns_cache/caching_fronts.h"
#include "zun/rtl/static_factory.h"

namespace zun::network_services::dns {
namespace {

constexpr DnsCacheSettings kCreationSettings{kDefaultPositiveTtl, kDefaultNegativeTtl, 0, 0};
constexpr char kPrefix[] = "dnscache\t";

// The line for an outcome of a query.
const char* LookupResultText(result_t r) {
  switch (r) {
    case results::kOk:
      return "dnscache\tfound in cache";
    case results::kNotMatched:
      return "dnscache\tnot found in cache - query resolver";
    case results::kNotFound:
      return "dnscache\tfound in cache - wasn`t resolved";
    case results::kLocked:
      return "dnscache\tfound in cache - query is in progress - waiting";
    // Null makes TraceLookupResult print the number of the code instead.
    default:
      return nullptr;
  }
}

void TraceLookupResult(ITracer* tracer, result_t r) {
  const char* text = LookupResultText(r);
  if (text) {
    ZUN_TRACE_INFO(tracer) << text;
  } else {
    ZUN_TRACE_INFO(tracer) << "dnscache\tunspecified result " << r;
  }
}

}  // namespace

// `clock` is kept by reference, so it must outlive the cache. ApplyTtls runs here without
// settings_lock_, because no other thread can have the object yet, and it must run before the
// first query reads a lifetime.
DnsCache::DnsCache(IServiceLocator* locator, const CacheClock& clock)
    : ServiceObject(locator), clock_(clock), settings_(kCreationSettings), forward_(clock), reverse_(clock) {
  ApplyTtls();
}

// A 0 in the settings selects a default, but the temporary lifetime starts from the values as set.
// With positiveTtl 0 and negativeTtl 36'000'000'000 the positive lifetime becomes one day and the
// temporary one stays at one hour; with both 0 the temporary one is a day.
void DnsCache::ApplyTtls() noexcept {
  const std::uint64_t positive = settings_.positiveTtl ? settings_.positiveTtl : kDefaultPositiveTtl;
  const std::uint64_t negative = settings_.negativeTtl ? settings_.negativeTtl : kDefaultNegativeTtl;
  // The larger of the two as set, compared as signed values.
  const std::int64_t temporary = std::max(static_cast<std::int64_t>(settings_.positiveTtl),
                                          static_cast<std::int64_t>(settings_.negativeTtl));
  positive_ttl_.store(positive, std::memory_order_relaxed);
  negative_ttl_.store(negative, std::memory_order_relaxed);
  temporary_ttl_.store(temporary == 0 ? kDefaultPositiveTtl : static_cast<std::uint64_t>(temporary),
                       std::memory_order_relaxed);
}

// The lock is released before the notification, so that a woken waiter does not block on it at
// once. Both tables share one generation: a waiter can be woken for another name and has to check
// its own entry again.
void DnsCache::Completed() noexcept {
  {
    std::lock_guard hold(completion_lock_);
    ++generation_;
  }
  completion_.notify_all();
}

// A result of kNotMatched makes the caller the one who resolves, and it then owes the cache a
// report of success or failure. Only kLocked leads into the wait below.
template <class Table, class Key>
result_t DnsCache::InternalResolve(Table& table, const Key& name,
                                   const CacheQueryParameters& parameters,
                                   typename Table::Results& out) {
  const std::uint64_t ttl = TemporaryTtl();
  ZUN_TRACE_INFO(tracer()) << "dnscache\tInternalResolve FindEntryOrInsertTemporary with temporary TTL="
                           << static_cast<std::int64_t>(ttl);
  result_t r = table.FindEntryOrInsertTemporary(parameters, name, ttl, out);
  TraceLookupResult(tracer(), r);
  if (r != results::kLocked) return r;
  // Milliseconds become 100-nanosecond units: 1500 ms gives 15'000'000. The value is widened
  // first, since 500'000 ms already gives 5'000'000'000, more than 32 bits hold.
  const std::uint64_t wait =
      parameters.waitTimeoutMs ? std::uint64_t{parameters.waitTimeoutMs} * 10'000 : kDefaultWait;
  const std::uint64_t deadline = clock_.Now() + wait;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard hold(completion_lock_);
      seen = generation_;
    }
    const std::uint64_t now = clock_.Now();
    // Running out of time yields the same code as a failed resolution. The entry is left as it is,
    // and a late report can still fill it.
    if (now >= deadline) {
      r = results::kNotFound;
      break;
    }
    // This lookup neither inserts nor rearms, so a waiter does not turn into a resolver: if the
    // entry has expired or been removed meanwhile, it gets kNotFound.
    r = table.FindEntry(parameters.lookup, name, out);
    if (r != results::kLocked) break;
    // Rounded up, so that the last wait does not spin below a millisecond.
    const auto left = std::chrono::milliseconds((deadline - now + 9'999) / 10'000);
    // The predicate ends the wait at once if the generation has already moved, and puts a spurious
    // wake back to sleep. After a timeout the loop reads clock_ again, and that reading decides
    // whether the deadline has passed.
    std::unique_lock hold(completion_lock_);
    completion_.wait_for(hold, left, [&] { return generation_ != seen; });
  }
  TraceLookupResult(tracer(), r);
  return r;
}

result_t DnsCache::OnForwardResolution(const wstring_t& host, const CacheQueryParameters* parameters,
                                       std::vector<string_t>* addresses) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\tforward resolution of " << host;
  if (!parameters || !addresses) return results::kInvalidArgument;
  // Making an entry or copying results can throw, and an exception leaving a noexcept method would
  // end the process, so the work runs inside Guarded.
  return Guarded(tracer(), kPrefix, [&] { return InternalResolve(forward_, host, *parameters, *addresses); });
}

result_t DnsCache::OnReverseLookup(const string_t& address, const CacheQueryParameters* parameters,
                                   std::vector<wstring_t>* host_names) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\treverse lookup of " << address;
  if (!parameters || !host_names) return results::kInvalidArgument;
  return Guarded(tracer(), kPrefix, [&] { return InternalResolve(reverse_, address, *parameters, *host_names); });
}

result_t DnsCache::OnForwardResolutionFailed(const wstring_t& host,
                                             const LookupParameters* parameters) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\tfailed forward resolution of " << host;
  // convertIdnToUnicode is part of the key, so a report must carry the same value as the query it
  // answers; null stands for default parameters.
  const LookupParameters lookup = parameters ? *parameters : LookupParameters{};
  forward_.MarkFailed(lookup, host, NegativeTtl());
  Completed();
  return results::kOk;
}

result_t DnsCache::OnReverseLookupFailed(const string_t& address,
                                         const LookupParameters* parameters) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\tfailed reverse lookup of " << address;
  const LookupParameters lookup = parameters ? *parameters : LookupParameters{};
  reverse_.MarkFailed(lookup, address, NegativeTtl());
  Completed();
  return results::kOk;
}

result_t DnsCache::OnForwardResolved(const wstring_t& host, const LookupParameters* parameters,
                                     const std::vector<string_t>& addresses) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\tsucceeded forward resolution of " << host;
  const LookupParameters lookup = parameters ? *parameters : LookupParameters{};
  Guarded(tracer(), kPrefix, [&] {
    forward_.MarkResolved(lookup, host, PositiveTtl(), addresses);
    return results::kOk;
  });
  // Runs whatever became of the store, so waiters look again in either case. The report returns
  // kOk even if the entry was gone and nothing was stored.
  Completed();
  return results::kOk;
}

result_t DnsCache::OnReverseLookedUp(const string_t& address, const LookupParameters* parameters,
                                     const std::vector<wstring_t>& host_names) noexcept {
  ZUN_TRACE_INFO(tracer()) << "dnscache\tsucceeded reverse lookup of " << address;
  const LookupParameters lookup = parameters ? *parameters : LookupParameters{};
  Guarded(tracer(), kPrefix, [&] {
    reverse_.MarkResolved(lookup, address, PositiveTtl(), host_names);
    return results::kOk;
  });
  Completed();
  return results::kOk;
}

// Entries in progress go too. A report that arrives afterwards finds no entry and stores nothing,
// unless a new query has entered the name again.
result_t DnsCache::Clear() noexcept {
  forward_.Clear();
  reverse_.Clear();
  return results::kOk;
}

result_t DnsCache::SetSettings(const DnsCacheSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  {
    // The record and the lifetimes change under one lock, so that two concurrent calls cannot
    // leave settings_ from one and lifetimes from the other. Stored entries keep the expiry they
    // have.
    platform::CriticalSectionLock hold(settings_lock_);
    settings_ = *settings;
    ApplyTtls();
  }
  forward_.SetMaxEntries(settings->maxForwardEntries);
  reverse_.SetMaxEntries(settings->maxReverseEntries);
  return results::kOk;
}

// Returns the record as it was set: a lifetime given as 0 reads back as 0, not as the default used
// in its place.
result_t DnsCache::GetSettings(DnsCacheSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  platform::CriticalSectionLock hold(settings_lock_);
  *settings = settings_;
  return results::kOk;
}

result_t DnsCache::CreateCachingForwardResolver(IForwardResolver* resolver,
                                                IForwardResolver** out) noexcept {
  return CreateCachingFront(locator(), resolver, static_cast<IResolverEvents*>(this), out);
}

result_t DnsCache::CreateCachingReverseLookuper(IReverseLookuper* resolver,
                                                IReverseLookuper** out) noexcept {
  return CreateCachingFront(locator(), resolver, static_cast<IResolverEvents*>(this), out);
}

result_t GetDnsCacheFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<DnsCache, CachingResolversClass>(class_id, factory);
}

}  // namespace zun::network_services::dns
