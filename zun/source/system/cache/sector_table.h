// The sector table of a cached source: the sectors that hold a memory block,
// and the choice of the block a source gives up next.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

#include "zun/rtl/std_allocator.h"

namespace zun::cache {

// Sector flags.
inline constexpr std::uint16_t kSectorInStream = 0x1;  // the stream holds the sector's data
inline constexpr std::uint16_t kSectorDirty = 0x2;     // the block holds data not yet written

struct SectorEntry {
  std::uint64_t last_access = ~std::uint64_t{0};  // system time, 100-ns units
  std::uint8_t* block = nullptr;
  std::uint32_t use_count = 0;
  std::uint16_t flags = 0;
};

// No sector has this number: positions end below 2^63.
inline constexpr std::uint64_t kNoSector = ~std::uint64_t{0};

// Entries by sector number. Only sectors that hold a block have one (plus,
// for a moment, the one a block is being found for), so the table is bounded
// by the memory the manager grants, not by the positions accessed. Lookups
// go through a hash table; the ordered index serves the swap choice and
// the write-back order, and changes only when blocks come and go. Its memory
// comes from the source's allocator.
class SectorTable {
 public:
  using Entries =
      std::unordered_map<std::uint64_t, SectorEntry, std::hash<std::uint64_t>, std::equal_to<>,
                         StdAllocator<std::pair<const std::uint64_t, SectorEntry>>>;
  using Order = std::set<std::uint64_t, std::less<>, StdAllocator<std::uint64_t>>;

  explicit SectorTable(IAllocator* allocator)
      : entries_(0, std::hash<std::uint64_t>(), std::equal_to<>(),
                 Entries::allocator_type(allocator)),
        order_(std::less<>(), Order::allocator_type(allocator)) {}
  SectorTable(const SectorTable&) = delete;
  SectorTable& operator=(const SectorTable&) = delete;

  SectorEntry* Find(std::uint64_t sector) noexcept {
    auto it = entries_.find(sector);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // A new entry without a block. Throws (std::bad_alloc) when the table
  // cannot take it, and then holds what it held before.
  SectorEntry& Add(std::uint64_t sector);
  void Remove(std::uint64_t sector) noexcept;

  // The sector whose block is given up next, among the entries other than
  // `except`: the one nearest the middle m = length / 2 of the range
  // [0, length), looking at m, m - 1, m + 1, m - 2, ... (at equal distance
  // the upper one first). `length` is one past the highest sector number the
  // source has touched, so this is the order in which a dense table of that
  // length would be searched. kNoSector when there is none.
  std::uint64_t FindSwapSector(std::uint64_t length,
                               std::uint64_t except = kNoSector) const noexcept;

  // Sector numbers in ascending order.
  const Order& order() const noexcept { return order_; }
  Entries& entries() noexcept { return entries_; }
  const Entries& entries() const noexcept { return entries_; }

 private:
  Entries entries_;
  Order order_;
};

}  // namespace zun::cache
