// One table of the DNS cache: entries by key (host name or address text,
// with the request's convertIdnToUnicode flag) and by expiry.
//
// An entry is in progress (a caller resolves it), failed or resolved, and
// valid until its expiry. A query finds a valid entry, or inserts (or
// re-arms) one in progress and tells the caller to resolve. New keys trim
// the table: the limit first, then one expired entry recycled and at most
// 20 more purged, all in the one expiry order of the whole table.
//
// Keys are spread over shards by their hash, each with its own lock, so
// that answers from the table scale with the callers: a query that finds
// what it needs, and the re-check of a waiter, take only their shard's lock.
// Every change takes the table's order lock, then the lock of each shard it
// touches; nothing is waited for inside.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "network_services/source/dns/dns_cache/cache_clock.h"
#include "network_services/source/dns/dns_cache/entry_index.h"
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
// Shards of a table; a power of two.
inline constexpr std::size_t kTableShards = 256;

// Code units compared as unsigned values, then the lengths, shorter first:
// the key order of Expiries. Host names share long suffixes and often long
// prefixes, so wide text is skipped four units at a time while they are
// equal.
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

  // For tests: the number of entries, and each key's expiry in key order
  // (OrdinalCompare, then without the flag first).
  std::size_t size();
  std::vector<std::pair<Key, std::uint64_t>> Expiries();

 private:
  struct Entry {
    Key key;
    Results results;
    std::uint64_t hash = 0;  // of the key and the flag
    Entry* next = nullptr;   // in its bucket of the shard
    std::uint8_t flags = 0;
    std::uint32_t max_results = 0;
    std::uint64_t expiry = 0;
    bool convert() const noexcept { return (flags & kEntryConvertIdnToUnicode) != 0; }
  };
  // A key as the shards look it up: the text, the flag, their hash.
  struct Probe {
    typename Key::view_type text;
    bool convert;
    std::uint64_t hash;
  };
  static Probe ProbeOf(typename Key::view_type text, bool convert) noexcept;
  using ByExpiry = std::set<std::pair<std::uint64_t, Entry*>>;
  // Readers share a shard; a change of its index or of an entry it holds
  // takes it alone, under the order lock. The padding keeps the locks of
  // neighbouring shards off one cache line.
  struct Shard {
    std::shared_mutex lock;
    EntryIndex<Entry> by_key;
    char padding[64];
  };
  // The outcome of a query for an entry it found; kRearm: the caller must
  // re-arm it, which only a change may do.
  static constexpr result_t kRearm = results::kFalse;
  static result_t Answer(const Entry& e, std::uint32_t wanted, std::uint64_t now, Results& out);

  Shard& ShardOf(std::uint64_t hash) noexcept { return shards_[hash & (kTableShards - 1)]; }
  static Entry* Find(Shard& shard, const Probe& probe);
  std::uint64_t ComputeExpiry(std::uint64_t ttl);
  // Applies `change` (which does not throw) to the entry under its shard's
  // lock and moves it in the expiry order to now + `ttl`.
  template <class Change>
  void Update(Entry* entry, std::uint64_t ttl, Change change);
  void Rearm(Entry* entry, std::uint64_t ttl);
  // Takes the entry out of its shard and the expiry order; the caller owns
  // it then.
  Entry* Detach(Entry* entry);
  void RemoveSoonest();
  std::size_t CountShards();

  const CacheClock& clock_;
  // Serialises every change of the table; what it guards below, and the
  // shards' sets and entries, change only while it is held.
  std::mutex order_lock_;
  std::uint32_t limit_ = 0;
  std::uint32_t expiry_counter_ = 0;
  ByExpiry by_expiry_;
  std::array<Shard, kTableShards> shards_;
};

}  // namespace zun::network_services::dns
