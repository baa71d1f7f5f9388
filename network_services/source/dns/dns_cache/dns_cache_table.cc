#include "network_services/source/dns/dns_cache/dns_cache_table.h"

#include <cstring>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/string.h"

namespace zun::network_services::dns {

int OrdinalCompare(std::string_view a, std::string_view b) noexcept { return a.compare(b); }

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

template <class Key, class Result>
DnsCacheTable<Key, Result>::~DnsCacheTable() {
  for (Entry* entry : by_key_) delete entry;
}

template <class Key, class Result>
typename DnsCacheTable<Key, Result>::Entry* DnsCacheTable<Key, Result>::Find(const Key& name,
                                                                              bool convert) {
  auto found = by_key_.find(Probe{name.view(), convert});
  return found == by_key_.end() ? nullptr : *found;
}

template <class Key, class Result>
std::uint64_t DnsCacheTable<Key, Result>::ComputeExpiry(std::uint64_t ttl) {
  // Entries made within one clock tick still get distinct expiries.
  const std::uint32_t c = expiry_counter_;
  expiry_counter_ = c + 1 > kExpiryCounterLimit ? 0 : c + 1;
  return clock_.Now() + (ttl == 0 ? kDefaultEntryTtl : ttl) + c;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::Rekey(Entry* entry, std::uint64_t ttl) {
  by_expiry_.erase({entry->expiry, entry});
  entry->expiry = ComputeExpiry(ttl);
  by_expiry_.emplace(entry->expiry, entry);
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::Rearm(Entry* entry, std::uint64_t ttl) {
  entry->flags = static_cast<std::uint8_t>((entry->flags & ~kEntryFailed) | kEntryInProgress);
  entry->results.clear();
  Rekey(entry, ttl);
}

template <class Key, class Result>
typename DnsCacheTable<Key, Result>::Entry* DnsCacheTable<Key, Result>::Detach(Entry* entry) {
  by_key_.erase(entry);
  by_expiry_.erase({entry->expiry, entry});
  return entry;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::RemoveSoonest() {
  delete Detach(by_expiry_.begin()->second);
}

template <class Key, class Result>
result_t DnsCacheTable<Key, Result>::FindEntryOrInsertTemporary(
    const CacheQueryParameters& parameters, const Key& name, std::uint64_t ttl, Results& out) {
  const bool convert = parameters.lookup.convertIdnToUnicode;
  const std::uint32_t wanted = parameters.lookup.maxResults;
  platform::CriticalSectionLock hold(lock_);
  if (Entry* e = Find(name, convert)) {
    const std::uint64_t now = clock_.Now();
    if (e->expiry <= now) {
      Rearm(e, ttl);
      return results::kNotMatched;
    }
    if (e->flags & kEntryInProgress) return results::kLocked;
    // An entry cut at its own limit may lack what a larger request wants.
    if (e->max_results != 0 && (e->max_results < wanted || wanted == 0) &&
        e->results.size() == e->max_results) {
      Rearm(e, ttl);
      return results::kNotMatched;
    }
    if (e->flags & kEntryFailed) return results::kNotFound;
    out = e->results;
    return results::kOk;
  }
  if (limit_ != 0) {
    while (!by_expiry_.empty() && by_expiry_.size() >= limit_) RemoveSoonest();
  }
  Entry* entry = nullptr;
  if (!by_expiry_.empty() && by_expiry_.begin()->first <= clock_.Now()) {
    entry = Detach(by_expiry_.begin()->second);
  } else {
    entry = new Entry;
  }
  try {
    entry->key = name;
    entry->results.clear();
  } catch (...) {
    delete entry;
    throw;
  }
  entry->flags = static_cast<std::uint8_t>(kEntryInProgress | (convert ? kEntryConvertIdnToUnicode : 0));
  entry->max_results = wanted;
  const std::uint64_t now = clock_.Now();
  for (int purged = 0; purged < kPurgePerInsertion && !by_expiry_.empty() &&
                       by_expiry_.begin()->first <= now;
       ++purged)
    RemoveSoonest();
  entry->expiry = ComputeExpiry(ttl);
  try {
    by_key_.insert(entry);
    try {
      by_expiry_.emplace(entry->expiry, entry);
    } catch (...) {
      by_key_.erase(entry);
      throw;
    }
  } catch (...) {
    delete entry;
    throw;
  }
  return results::kNotMatched;
}

template <class Key, class Result>
result_t DnsCacheTable<Key, Result>::FindEntry(const LookupParameters& parameters, const Key& name,
                                               Results& out) {
  platform::CriticalSectionLock hold(lock_);
  Entry* e = Find(name, parameters.convertIdnToUnicode);
  if (!e || e->expiry <= clock_.Now() || (e->flags & kEntryFailed)) return results::kNotFound;
  if (e->flags & kEntryInProgress) return results::kLocked;
  out = e->results;
  return results::kOk;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::MarkFailed(const LookupParameters& parameters, const Key& name,
                                            std::uint64_t ttl) {
  platform::CriticalSectionLock hold(lock_);
  Entry* e = Find(name, parameters.convertIdnToUnicode);
  if (!e) return;
  // The results stay; a failed entry never hands them out.
  e->flags = static_cast<std::uint8_t>((e->flags & ~kEntryInProgress) | kEntryFailed);
  Rekey(e, ttl);
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::MarkResolved(const LookupParameters& parameters, const Key& name,
                                              std::uint64_t ttl, const Results& results) {
  platform::CriticalSectionLock hold(lock_);
  Entry* e = Find(name, parameters.convertIdnToUnicode);
  if (!e) return;
  e->results = results;
  e->flags = static_cast<std::uint8_t>(e->flags & ~(kEntryInProgress | kEntryFailed));
  Rekey(e, ttl);
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::SetMaxEntries(std::uint32_t limit) {
  platform::CriticalSectionLock hold(lock_);
  if (!ZUN_INTERNAL_CHECK(by_key_.size() == by_expiry_.size())) return;
  if (limit != 0 && limit < limit_) {
    while (by_expiry_.size() > limit) RemoveSoonest();
  }
  limit_ = limit;
}

template <class Key, class Result>
void DnsCacheTable<Key, Result>::Clear() {
  platform::CriticalSectionLock hold(lock_);
  for (Entry* entry : by_key_) delete entry;
  by_key_.clear();
  by_expiry_.clear();
}

template <class Key, class Result>
std::size_t DnsCacheTable<Key, Result>::size() {
  platform::CriticalSectionLock hold(lock_);
  return by_key_.size();
}

template <class Key, class Result>
std::vector<std::pair<Key, std::uint64_t>> DnsCacheTable<Key, Result>::Expiries() {
  platform::CriticalSectionLock hold(lock_);
  std::vector<std::pair<Key, std::uint64_t>> out;
  for (const Entry* e : by_key_) out.emplace_back(e->key, e->expiry);
  return out;
}

template class DnsCacheTable<wstring_t, string_t>;
template class DnsCacheTable<string_t, wstring_t>;

}  // namespace zun::network_services::dns
