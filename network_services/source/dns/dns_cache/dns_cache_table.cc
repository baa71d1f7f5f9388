/*
 * Stores entries in hash shards for lookup and, beside them, in by_expiry_, ordered by the time
 * they run out. Readers take just the shared lock of one shard, while changes first take
 * order_lock_ and then the exclusive lock of the shard they touch; the reverse order could
 * deadlock. An entry starts in progress, is marked resolved or failed by a report, and once
 * expired is rearmed for the same key, recycled for another or deleted. The shards own the
 * entries, and by_expiry_ only points at them, so both must change together.
 */
#include "network_services/source/dns/dns_cache/dns_cache_table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/string.h"

namespace zun::network_services::dns {

int OrdinalCompare(std::string_view a, std::string_view b) noexcept { return a.compare(b); }

// Whole words serve only to skip equal text four characters at a time. The order comes from single
// characters, because comparing words would depend on the byte order of the machine. For "abcde"
// and "abcdf" the first word is equal, and the second loop then decides at index 4 with -1. If one
// text is a prefix of the other, the shorter comes first.
int OrdinalCompare(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

namespace {

std::uint64_t Load64(const unsigned char* p) noexcept {
  std::uint64_t word;
  // Copied rather than read through a cast pointer, since `p` may have any alignment.
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high and low halves of the full product, folded.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) noexcept {
  // The high half carries what a 64-bit product would lose: for a and b both 2^32 the low half is
  // 0 and the high half 1, so the result is 1.
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kHashSeed = 0xa0761d6478bd642full;
constexpr std::uint64_t kHashMix = 0xe7037ed1a0b428dbull;

// The key's bytes sixteen at a time, each pair of words folded into the
// state with one full multiply; the tail is read in whole loads. Host names
// are short: this is a few multiplies where a byte-oriented hash costs
// several times more. Every bit reaches both the low bits (the shard) and
// the high ones (the bucket).
std::uint64_t HashBytes(const void* data, std::size_t size) noexcept {
  const auto* p = static_cast<const unsigned char*>(data);
  // The length is part of the state because short keys can load the same words: "a", "aa" and
  // "aaa" all give a = 0x616161 below and differ only in size.
  std::uint64_t h = kHashSeed ^ size;
  std::uint64_t a = 0, b = 0;
  if (size >= 16) {
    std::size_t left = size;
    // Stops with 1 to 16 bytes left. For 40 bytes it takes two rounds, and the final loads cover
    // bytes 24 to 31 and 32 to 39, so 24 to 31 are read twice and nothing past the end is touched.
    for (; left > 16; left -= 16, p += 16) h = Fold(Load64(p) ^ kHashMix, Load64(p + 8) ^ h);
    // The last sixteen bytes, which may overlap the ones already taken.
    a = Load64(p + left - 16);
    b = Load64(p + left - 8);
  } else if (size >= 8) {
    // For 8 to 15 bytes the two loads overlap: with 10 bytes they cover 0 to 7 and 2 to 9.
    a = Load64(p);
    b = Load64(p + size - 8);
  } else if (size >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + size - 4, 4);
    a = low;
    b = high;
  } else if (size > 0) {
    // First, middle and last byte, which for 1 to 3 bytes covers them all. An empty key reads
    // nothing and leaves a and b at 0.
    a = std::uint64_t{p[0]} << 16 | std::uint64_t{p[size / 2]} << 8 | p[size - 1];
  }
  return Fold(kHashMix ^ size, Fold(a ^ kHashMix, b ^ h));
}

// Equal byte ranges of `size` bytes, eight at a time.
bool SameBytes(const void* a, const void* b, std::size_t size) noexcept {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; size >= 8; size -= 8, x += 8, y += 8) {
    if (Load64(x) != Load64(y)) return false;
  }
  for (; size; --size, ++x, ++y) {
    if (*x != *y) return false;
  }
  return true;
}

}  // namespace

template <class Key, class Result>
DnsCacheTable<Key, Result>::~DnsCacheTable() {
  // Takes no lock, so no other thread may still use the table. by_expiry_ needs no clean-up of its
  // own, as it does not own the entries.
  for (Shard& shard : shards_) shard.by_key.Drain([](Entry* entry) { delete entry; });
}

template <class Key, class Result>
typename DnsCacheTable<Key, Result>::Probe DnsCacheTable<Key, Result>::ProbeOf(
    typename Key::view_type text, bool convert) noexcept {
  const std::uint64_t hash = HashBytes(text.data(), text.size() * sizeof text[0]);
  // The same name with and without conversion makes two separate keys, and inverting the hash sets
  // them apart without hashing again. The probe only views the text, so the name must outlive it.
  return {text, convert, convert ? ~hash : hash};
}

template <class Key, class Result>
typename DnsCacheTable<Key, Result>::Entry* DnsCacheTable<Key, Result>::Find(Shard& shard,
                                                                              const Probe& probe) {
  // The caller holds the shard's lock or order_lock_. Keys match byte for byte, so names that
  // differ only in case are different entries.
  return shard.by_key.Find(probe.hash, [&](const Entry& e) {
    const auto text = e.key.view();
    return e.convert() == probe.convert && text.size() == probe.text.size() &&
           SameBytes(text.data(), probe.text.data(), text.size() * sizeof text[0]);
  });
}

// Decides what an existing entry can give, with kRearm meaning that it has to be resolved anew.
// Expiry is checked first, so an abandoned resolution is handed to a new caller instead of being
// waited for. An entry limited to 10 that holds 10 results serves a request for 5 but not one for
// 20 or for 0, which means no limit; with 7 results it serves them all.
template <class Key, class Result>
result_t DnsCacheTable<Key, Result>::Answer(const Entry& e, std::uint32_t wanted, std::uint64_t now,
                                            Results& out) {
  if (e.expiry <= now) return kRearm;
  if (e.flags & kEntryInProgress) return results::kLocked;
  // An entry cut at its own limit may lack what a larger request wants.
  if (e.max_results != 0 && (e.max_results < wanted || wanted == 0) &&
      e.results.size() == e.max_results)
    return kRearm;
  if (e.flags & kEntryFailed) return results::kNotFound;
  out = e.results;
  return results::kOk;
}

// Called under order_lock_, which also guards the counter. The counter runs from 0 to
// kExpiryCounterLimit and starts over, so two entries made at the same clock reading get, say, +0
// and +1. A ttl of 0 selects kDefaultEntryTtl.
template <class Key, class Result>
std::uint64_t DnsCacheTable<Key, Result>::ComputeExpiry(std::uint64_t ttl) {
  // Entries made within one clock tick still get distinct expiries.
  const std::uint32_t c = expiry_counter_;
  expiry_counter_ = c + 1 > kExpiryCounterLimit ? 0 : c + 1;
  return clock_.Now() + (ttl == 0 ? kDefaultEntryTtl : ttl) + c;
}

// Needs order_lock_. The expiry is part of the key in by_expiry_, so the node has to come out
// before the expiry changes. Reusing the node also means that putting it back allocates nothing.
template <class Key, class Result>
template <class Change>
void DnsCacheTable<Key, Result>::Update(Entry* entry, std::uint64_t ttl, Change change) {
  // The entry's own node moves, so the order never lacks it.
  auto node = by_expiry_.extract({entry->expiry, entry});
  const std::uint64_t expiry = ComputeExpiry(ttl);
  {
    // The change and the new expiry happen under one exclusive lock, so a reader sees both or
    // neither.
    std::unique_lock write(ShardOf(entry->hash).lock);
    change(*entry);
    entry->expiry = expiry;
  }
  if (!ZUN_INTERNAL_CHECK(!node.empty())) return;
  node.value().first = expiry;
  by_expiry_.insert(std::move(node));
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::Rearm(Entry* entry, std::uint64_t ttl) {
  Update(entry, ttl, [](Entry& e) {
    // The conversion flag is kept, because it belongs to the key.
    e.flags = static_cast<std::uint8_t>((e.flags & ~kEntryFailed) | kEntryInProgress);
    e.results.clear();
  });
}

// Takes the entry out of both structures and passes ownership to the caller. Readers use an entry
// only while they hold its shard's lock, so once the exclusive lock has been held and released
// none can still see it, and it may be deleted or reused.
template <class Key, class Result>
typename DnsCacheTable<Key, Result>::Entry* DnsCacheTable<Key, Result>::Detach(Entry* entry) {
  Shard& shard = ShardOf(entry->hash);
  {
    std::unique_lock write(shard.lock);
    shard.by_key.Erase(entry);
  }
  by_expiry_.erase({entry->expiry, entry});
  return entry;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::RemoveSoonest() {
  // by_expiry_ must not be empty; the callers check that first.
  delete Detach(by_expiry_.begin()->second);
}

template <class Key, class Result>
std::size_t DnsCacheTable<Key, Result>::CountShards() {
  std::size_t count = 0;
  for (const Shard& shard : shards_) count += shard.by_key.size();
  return count;
}

// Looks twice: first under the shard's shared lock, then again under order_lock_, since another
// thread may have inserted or rearmed the entry in between. Of several callers asking at once for
// a missing name, one thus gets kNotMatched and the others kLocked.
template <class Key, class Result>
result_t DnsCacheTable<Key, Result>::FindEntryOrInsertTemporary(
    const CacheQueryParameters& parameters, const Key& name, std::uint64_t ttl, Results& out) {
  const bool convert = parameters.lookup.convertIdnToUnicode;
  const std::uint32_t wanted = parameters.lookup.maxResults;
  const Probe probe = ProbeOf(name.view(), convert);
  Shard& shard = ShardOf(probe.hash);
  {
    // The coarse clock is read before the lock, to keep the readers' hold
    // short; only an entry that may expire within its lag needs the exact
    // time.
    const std::uint64_t coarse = clock_.CoarseNow();
    std::shared_lock read(shard.lock);
    if (const Entry* e = Find(shard, probe)) {
      // The first comparison keeps the unsigned subtraction from wrapping: with expiry 90 and
      // coarse time 100 the difference would be huge and the entry would look live.
      const bool live = e->expiry > coarse && e->expiry - coarse > CacheClock::kCoarseLag;
      const result_t r = Answer(*e, wanted, live ? coarse : clock_.Now(), out);
      if (r != kRearm) return r;
    }
  }
  // The shared lock has been released by now. Waiting here while holding it could deadlock with a
  // thread that has order_lock_ and wants the same shard exclusively.
  std::lock_guard order(order_lock_);
  // Every change holds the order lock, so the shard is read without its own
  // lock from here on; it is taken only to change it.
  if (Entry* e = Find(shard, probe)) {
    const result_t r = Answer(*e, wanted, clock_.Now(), out);
    if (r != kRearm) return r;
    Rearm(e, ttl);
    return results::kNotMatched;
  }
  // Makes room for one more: with a limit of 3 and 3 entries, the one expiring soonest goes, even
  // if it is still valid. A limit of 0 means none.
  if (limit_ != 0) {
    while (!by_expiry_.empty() && by_expiry_.size() >= limit_) RemoveSoonest();
  }
  // An expired entry is reused to save an allocation. The unique_ptr owns it until the shard does,
  // so an exception while filling it leaks nothing.
  std::unique_ptr<Entry> entry;
  if (!by_expiry_.empty() && by_expiry_.begin()->first <= clock_.Now()) {
    entry.reset(Detach(by_expiry_.begin()->second));
  } else {
    entry = std::make_unique<Entry>();
  }
  entry->key = name;
  entry->results.clear();
  // Set only after Detach, which needs the old hash to find the old shard.
  entry->hash = probe.hash;
  entry->flags = static_cast<std::uint8_t>(kEntryInProgress | (convert ? kEntryConvertIdnToUnicode : 0));
  entry->max_results = wanted;
  // Each insertion clears away a few expired entries at most, which bounds the time it holds
  // order_lock_.
  const std::uint64_t now = clock_.Now();
  for (int purged = 0; purged < kPurgePerInsertion && !by_expiry_.empty() &&
                       by_expiry_.begin()->first <= now;
       ++purged)
    RemoveSoonest();
  entry->expiry = ComputeExpiry(ttl);
  // Into the order first: until the shard holds it, no reader sees it.
  const auto ordered = by_expiry_.emplace(entry->expiry, entry.get()).first;
  try {
    std::unique_lock write(shard.lock);
    shard.by_key.Insert(entry.get());
  } catch (...) {
    // Undone before the unique_ptr frees the entry, so that by_expiry_ is not left with a dangling
    // pointer.
    by_expiry_.erase(ordered);
    throw;
  }
  entry.release();
  return results::kNotMatched;
}

// Changes nothing in the table. Missing, expired and failed entries all give kNotFound, so the
// caller cannot tell them apart.
template <class Key, class Result>
result_t DnsCacheTable<Key, Result>::FindEntry(const LookupParameters& parameters, const Key& name,
                                               Results& out) {
  const Probe probe = ProbeOf(name.view(), parameters.convertIdnToUnicode);
  Shard& shard = ShardOf(probe.hash);
  const std::uint64_t now = clock_.Now();
  std::shared_lock read(shard.lock);
  const Entry* e = Find(shard, probe);
  if (!e || e->expiry <= now || (e->flags & kEntryFailed)) return results::kNotFound;
  if (e->flags & kEntryInProgress) return results::kLocked;
  out = e->results;
  return results::kOk;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::MarkFailed(const LookupParameters& parameters, const Key& name,
                                            std::uint64_t ttl) {
  const Probe probe = ProbeOf(name.view(), parameters.convertIdnToUnicode);
  std::lock_guard order(order_lock_);
  Entry* e = Find(ShardOf(probe.hash), probe);
  // A report creates no entry: if the name was evicted or cleared meanwhile, the outcome is
  // dropped.
  if (!e) return;
  // The results stay; a failed entry never hands them out.
  Update(e, ttl, [](Entry& x) {
    x.flags = static_cast<std::uint8_t>((x.flags & ~kEntryInProgress) | kEntryFailed);
  });
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::MarkResolved(const LookupParameters& parameters, const Key& name,
                                              std::uint64_t ttl, const Results& results) {
  // Copied before any lock is taken, and the old results freed after.
  Results copy(results);
  const Probe probe = ProbeOf(name.view(), parameters.convertIdnToUnicode);
  std::lock_guard order(order_lock_);
  Entry* e = Find(ShardOf(probe.hash), probe);
  if (!e) return;
  Update(e, ttl, [&](Entry& x) {
    // Swapping allocates nothing, so it cannot fail halfway. `copy` then holds the old results
    // and, being declared before the guard, is destroyed after order_lock_ is released.
    x.results.swap(copy);
    x.flags = static_cast<std::uint8_t>(x.flags & ~(kEntryInProgress | kEntryFailed));
  });
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::SetMaxEntries(std::uint32_t limit) {
  std::lock_guard order(order_lock_);
  if (!ZUN_INTERNAL_CHECK(CountShards() == by_expiry_.size())) return;
  // Trims at once only when a nonzero limit gets smaller. Going from 0 to 100 with 500 entries
  // removes nothing here; the next insertion of a new name brings the count down to 99 before
  // adding its own.
  if (limit != 0 && limit < limit_) {
    while (by_expiry_.size() > limit) RemoveSoonest();
  }
  limit_ = limit;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::Clear() {
  std::lock_guard order(order_lock_);
  // Until by_expiry_ is cleared below, it points at deleted entries; order_lock_ keeps out
  // everyone who would follow those pointers.
  for (Shard& shard : shards_) {
    std::unique_lock write(shard.lock);
    shard.by_key.Drain([](Entry* entry) { delete entry; });
  }
  by_expiry_.clear();
}

template <class Key, class Result>
std::size_t DnsCacheTable<Key, Result>::size() {
  std::lock_guard order(order_lock_);
  return CountShards();
}

template <class Key, class Result>
std::vector<std::pair<Key, std::uint64_t>> DnsCacheTable<Key, Result>::Expiries() {
  std::lock_guard order(order_lock_);
  std::vector<const Entry*> entries;
  for (const Shard& shard : shards_) shard.by_key.ForEach([&](const Entry* e) { entries.push_back(e); });
  // Sorted so that the result does not depend on shards or hashes; for equal names the entry
  // without conversion comes first.
  std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
    const int c = OrdinalCompare(a->key.view(), b->key.view());
    return c < 0 || (c == 0 && !a->convert() && b->convert());
  });
  std::vector<std::pair<Key, std::uint64_t>> out;
  for (const Entry* e : entries) out.emplace_back(e->key, e->expiry);
  return out;
}

// The member bodies are in this source file, so other files can link only against the pairs
// instantiated here; a new pair needs its own line.
template class DnsCacheTable<wstring_t, string_t>;
template class DnsCacheTable<string_t, wstring_t>;

}  // namespace zun::network_services::dns
