/*
 * Keeps a hash table and an ordered set of the same sector numbers in step, and uses the ordered
 * set to pick the sector nearest the middle without walking the table.
 */
#include "zun/source/system/cache/sector_table.h"

namespace zun::cache {

SectorEntry& SectorTable::Add(std::uint64_t sector) {
  auto [it, added] = entries_.try_emplace(sector);
  if (!added) return it->second;
  // If the second insertion throws, the first is undone, so no sector is in one index only.
  try {
    order_.insert(sector);
  } catch (...) {
    entries_.erase(it);
    throw;
  }
  return it->second;
}

void SectorTable::Remove(std::uint64_t sector) noexcept {
  entries_.erase(sector);
  order_.erase(sector);
}

std::uint64_t SectorTable::FindSwapSector(std::uint64_t length,
                                          std::uint64_t except) const noexcept {
  const std::uint64_t middle = length / 2;
  const auto start = order_.lower_bound(middle);
  auto upper = start;
  if (upper != order_.end() && *upper == except) ++upper;
  auto lower = order_.end();
  if (start != order_.begin()) {
    lower = std::prev(start);
    if (*lower == except) lower = lower == order_.begin() ? order_.end() : std::prev(lower);
  }
  if (upper == order_.end()) return lower == order_.end() ? kNoSector : *lower;
  if (lower == order_.end()) return *upper;
  // Sector middle + i is looked at before middle - 1 - i.
  const std::uint64_t up_distance = *upper - middle;
  // With length 10 the middle is 5: sectors 3 and 7 give distances 1 and 2, so 3 is chosen.
  const std::uint64_t down_distance = middle - 1 - *lower;
  return up_distance <= down_distance ? *upper : *lower;
}

}  // namespace zun::cache
