// Randomised runs of several sources sharing one small manager, checked
// against shadow arrays, with limits small enough that sources swap, give
// blocks to each other and fall back to their streams.
#include <gtest/gtest.h>

#include <memory>

#include "zun/source/system/cache/tests/cache_test_support.h"
#include "zun/source/system/cache/tests/source_model.h"

namespace zun::cache_testing {
namespace {

// Single-threaded, so between operations every block is accounted for.
void ExpectBookkeeping(const MemoryCacheManagerImpl& manager,
                       const std::vector<std::unique_ptr<ModelSource>>& sources) {
  std::uint64_t allocated = 0, private_bytes = 0;
  for (const auto& s : sources) {
    const auto& state = s->impl()->state();
    EXPECT_EQ(state.duty(), 0u);
    EXPECT_LE(state.private_blocks(), state.blocks());
    EXPECT_EQ(s->impl()->ResidentSectors().size(), state.blocks()) << s->name();
    allocated += std::uint64_t{state.blocks()} * s->sector_size();
    private_bytes += std::uint64_t{state.private_blocks()} * s->sector_size();
  }
  EXPECT_EQ(manager.allocated(), allocated);
  EXPECT_EQ(manager.private_allocated(), private_bytes);
}

class CachedSourceModel : public CacheTest, public ::testing::WithParamInterface<int> {};

TEST_P(CachedSourceModel, AgreesWithShadowArrays) {
  std::mt19937_64 random(GetParam());
  const CachedSourceParams params[] = {
      {512, 1, 0},
      {4096, 0, 0},
      {1024, 2, kCachedSourceWholeSectors},
      {4096, 1, 0},
  };
  std::vector<std::unique_ptr<ModelSource>> sources;
  for (const auto& p : params) {
    const auto initial = RandomBytes(random, random() % (5 * p.sector_size + 100));
    sources.push_back(std::make_unique<ModelSource>(
        *manager_, dir_ / ("s" + std::to_string(sources.size())), initial, p));
  }
  constexpr std::uint32_t kHighLimits[] = {0, 4096, 8192, 12288, 20480, 65536};
  constexpr int kSteps = 2500;
  for (int step = 0; step < kSteps; ++step) {
    if (step % 97 == 0) {
      const std::uint32_t high = kHighLimits[random() % std::size(kHighLimits)];
      // Mostly an interval of 0, so that a shrink releases what it may.
      const MemoryCacheSettings settings{high / 4, high, random() % 3 == 0 ? 10000000u : 0u};
      ASSERT_EQ(manager_->SetSettings(&settings), results::kOk);
    }
    if (step % 41 == 0) {
      ASSERT_EQ(manager_->ShrinkUsedMemory(), results::kOk);
    }
    ModelSource& s = *sources[random() % sources.size()];
    ASSERT_TRUE(s.Step(random)) << "seed " << GetParam() << ", step " << step;
    ExpectBookkeeping(*manager_, sources);
    if (::testing::Test::HasFailure()) break;
  }
  for (auto& s : sources) s->CloseAndCheck();
  sources.clear();
  // Every road the limits are there to force was taken.
  for (const char* road :
       {": swap ", "fallback load from", "fallback write to", "sectorCount=", "compacted to"}) {
    EXPECT_GT(CountLines(locator_.tracer, road), 0u) << road;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CachedSourceModel, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace zun::cache_testing
