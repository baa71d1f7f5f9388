// One table of the DNS cache: entries by key (host name or address text,
// with the request's convertIdnToUnicode flag) and by expiry.
//
// An entry is in progress (a caller resolves it), failed or resolved, and
// valid until its expiry. A query finds a valid entry, or inserts (or
// re-arms) one in progress and tells the caller to resolve. New keys trim
// the table: the limit first, then one expired entry recycled and at most
// 20 more purged.
//
// Every operation holds the table's lock for its whole length; nothing is
// waited for inside.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "network_services/source/dns/dns_cache/cache_clock.h"
#include "platform/sync/critical_section.h"
#include "zun/network/resolver_events.h"
#include "zun/rtl/result.h"

namespace zun::network_services::dns {

// Flags of an entry.
inline constexpr std::uint8_t kEntryInProgress = 1;
inline constexpr std::uint8_t kEntryFailed = 2;
inline constexpr std::uint8_t kEntryConvertIdnToUnicode = 4;

// A lifetime of 0 given to ComputeExpiry: 10 minutes.
inline constexpr std::uint64_t kDefaultEntryTtl = 6'000'000'000ull;
// Expired entries purged per new key, besides the one recycled.
inline constexpr int kPurgePerInsertion = 20;
// The largest value the expiry counter adds.
inline constexpr std::uint32_t kExpiryCounterLimit = 0x10000;

// Code units compared as unsigned values, then the lengths, shorter first.
// Host names share long suffixes and often long prefixes, so wide text is
// skipped four units at a time while they are equal.
int OrdinalCompare(std::string_view a, std::string_view b) noexcept;
int OrdinalCompare(std::u16string_view a, std::u16string_view b) noexcept;

template <class Key, class Result>
class DnsCacheTable {
 public:
  using Results = std::vector<Result>;

  explicit DnsCacheTable(const CacheClock& clock) noexcept : clock_(clock) {}
  ~DnsCacheTable();
  DnsCacheTable(const DnsCacheTable&) = delete;
  DnsCacheTable& operator=(const DnsCacheTable&) = delete;

  // 0 with a copy of all the entry's results; 0x8000004a when an entry in
  // progress was inserted or re-armed (expiry now + `ttl`): the caller
  // resolves; 0x8000004f when another caller's resolution is in progress;
  // 0x8000004c for a valid failed entry.
  result_t FindEntryOrInsertTemporary(const CacheQueryParameters& parameters, const Key& name,
                                      std::uint64_t ttl, Results& out);
  // The re-check of a waiting caller: 0 with the results, 0x8000004f while
  // in progress, 0x8000004c for no entry, an expired or a failed one.
  result_t FindEntry(const LookupParameters& parameters, const Key& name, Results& out);
  // An entry of the key takes the new state and expiry now + `ttl`; a key
  // without an entry changes nothing.
  void MarkFailed(const LookupParameters& parameters, const Key& name, std::uint64_t ttl);
  void MarkResolved(const LookupParameters& parameters, const Key& name, std::uint64_t ttl,
                    const Results& results);
  // A lowered limit (not 0) evicts the entries that expire soonest at once.
  void SetMaxEntries(std::uint32_t limit);
  void Clear();

  // For tests: the number of entries, and each key's expiry in key order.
  std::size_t size();
  std::vector<std::pair<Key, std::uint64_t>> Expiries();

 private:
  struct Entry {
    Key key;
    Results results;
    std::uint8_t flags = 0;
    std::uint32_t max_results = 0;
    std::uint64_t expiry = 0;
    bool convert() const noexcept { return (flags & kEntryConvertIdnToUnicode) != 0; }
  };
  // A key as the sets compare it: the text, then without the flag first.
  struct Probe {
    typename Key::view_type text;
    bool convert;
  };
  struct KeyLess {
    using is_transparent = void;
    static Probe Of(const Entry* e) noexcept { return {e->key.view(), e->convert()}; }
    static Probe Of(const Probe& p) noexcept { return p; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      const Probe pa = Of(a), pb = Of(b);
      const int c = OrdinalCompare(pa.text, pb.text);
      return c < 0 || (c == 0 && !pa.convert && pb.convert);
    }
  };
  using ByKey = std::set<Entry*, KeyLess>;
  using ByExpiry = std::set<std::pair<std::uint64_t, Entry*>>;

  Entry* Find(const Key& name, bool convert);
  std::uint64_t ComputeExpiry(std::uint64_t ttl);
  void Rekey(Entry* entry, std::uint64_t ttl);
  void Rearm(Entry* entry, std::uint64_t ttl);
  // Takes the entry out of both sets; the caller owns it then.
  Entry* Detach(Entry* entry);
  void RemoveSoonest();

  const CacheClock& clock_;
  platform::CriticalSection lock_;
  std::uint32_t limit_ = 0;
  std::uint32_t expiry_counter_ = 0;
  ByKey by_key_;
  ByExpiry by_expiry_;
};

}  // namespace zun::network_services::dns
