#include "zun/source/system/cache/sector_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun::cache {
namespace {

struct SwapCase {
  std::uint64_t length;
  std::vector<std::uint64_t> resident;
  std::int64_t except;  // the entry being filled; -1: none
  std::int64_t victim;  // -1: none
};

// The order of a dense table searched outward from its middle m = n / 2:
// m, m - 1, m + 1, m - 2, ..., and for an odd n the last entry at the end.
const SwapCase kCases[] = {
    {3, {2}, -1, 2},      // 1 and 0 are looked at first
    {1, {0}, -1, 0},      //
    {0, {}, -1, -1},      //
    {6, {3}, 3, -1},      // the entry being filled is never chosen
    {4, {0, 3}, -1, 3},   // 2, 1, 3
    {4, {0, 1}, -1, 1},   // 2, 1
    {5, {0, 4}, -1, 0},   // 2, 1, 3, 0, 4
    {10, {1, 9}, -1, 1},  // 5, 4, 6, 3, 7, 2, 8, 1
    {10, {2, 8}, -1, 2},  // 5, 4, 6, 3, 7, 2
    {10, {2, 7}, -1, 7},  // at equal distance the upper one
    {6, {3, 5}, 3, 5},    //
    {6, {0, 2}, 2, 0},    //
    {6, {2, 3}, 2, 3},    //
    {1u << 20, {7, 1u << 19}, -1, 1u << 19},
};

TEST(FindSwapSector, SearchesOutwardFromTheMiddle) {
  for (const SwapCase& c : kCases) {
    SectorTable table(nullptr);
    for (auto n : c.resident) table.Add(n);
    const std::uint64_t except = c.except < 0 ? kNoSector : static_cast<std::uint64_t>(c.except);
    const std::uint64_t found = table.FindSwapSector(c.length, except);
    const std::int64_t victim = found == kNoSector ? -1 : static_cast<std::int64_t>(found);
    EXPECT_EQ(victim, c.victim) << "length " << c.length;
  }
}

}  // namespace
}  // namespace zun::cache
