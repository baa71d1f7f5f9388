#include "zun/source/system/cache/memory_cache_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/time/file_time.h"
#include "zun/source/system/cache/cache_factory.h"
#include "zun/source/system/cache/tests/cache_test_support.h"

namespace zun::cache_testing {
namespace {

using cache::SourceState;

constexpr std::uint32_t kSector = 4096;

class ManagerTest : public CacheTest {
 protected:
  // A registered state with no source behind it: promises on it are settled
  // by bookkeeping, so the manager's arithmetic can be driven directly.
  std::shared_ptr<SourceState> Bare(std::uint32_t private_blocks) {
    auto state = std::make_shared<SourceState>(nullptr, kSector, private_blocks);
    EXPECT_EQ(manager_->Register(state), results::kOk);
    bare_.push_back(state);
    return state;
  }
  // What a source does with a grant.
  result_t Grant(SourceState& state, bool is_private) {
    const result_t r = manager_->AcquireBlock(kSector, &state, is_private);
    if (Succeeded(r)) state.CountNewBlock(is_private);
    return r;
  }
  void TearDown() override {
    for (auto& state : bare_) manager_->Unregister(state.get());
    bare_.clear();
    CacheTest::TearDown();
  }

  std::vector<std::shared_ptr<SourceState>> bare_;
};

TEST_F(ManagerTest, RefusesEveryBlockUntilLimitsAreSet) {
  auto state = Bare(0);
  EXPECT_EQ(manager_->AcquireBlock(4096, state.get(), false), results::kOutOfMemory);
  EXPECT_EQ(manager_->AcquireBlock(4096, state.get(), true), results::kOutOfMemory);
  EXPECT_EQ(manager_->AcquireBlock(0, state.get(), false), results::kOk);
  EXPECT_EQ(manager_->AcquireBlock(4096, nullptr, false), results::kUnspecified);
  EXPECT_EQ(manager_->allocated(), 0u);
}

TEST_F(ManagerTest, SumsDoNotWrapAt32Bits) {
  // 0xFFFFE000 + 0x2000 wraps to 0 in 32 bits and would pass the limit.
  SetLimits(0, 0xFFFFF000u);
  auto state = Bare(0);
  ASSERT_EQ(manager_->AcquireBlock(0xFFFFE000u, state.get(), false), results::kOk);
  EXPECT_EQ(manager_->AcquireBlock(0x2000, state.get(), false), results::kOutOfMemory);
  EXPECT_EQ(manager_->allocated(), 0xFFFFE000u);
  manager_->ReturnBlocks(0xFFFFE000u, 0);
}

TEST_F(ManagerTest, PrivateRequestAtTheHighLimitIsRefusedWithoutReclaim) {
  SetLimits(0, 2 * kSector);
  // Two private grants beyond a private block count of 0: blocks a reclaim
  // could take, were it run.
  auto holder = Bare(0);
  ASSERT_EQ(Grant(*holder, true), results::kOk);
  ASSERT_EQ(Grant(*holder, true), results::kOk);
  ASSERT_EQ(manager_->private_allocated(), 2 * kSector);
  auto asker = Bare(1);
  EXPECT_EQ(manager_->AcquireBlock(kSector, asker.get(), true), results::kOutOfMemory);
  EXPECT_EQ(holder->blocks(), 2u);
  EXPECT_EQ(holder->duty(), 0u);
  EXPECT_EQ(manager_->allocated(), 2 * kSector);
}

TEST_F(ManagerTest, UnregisterGivesBackTheBlocksAndThePrivateOnes) {
  SetLimits(0, 1 << 20);
  auto other = Bare(0);
  ASSERT_EQ(Grant(*other, false), results::kOk);
  // Private block count 1, three blocks: the first was private.
  auto state = Bare(1);
  ASSERT_EQ(Grant(*state, true), results::kOk);
  ASSERT_EQ(Grant(*state, false), results::kOk);
  ASSERT_EQ(Grant(*state, false), results::kOk);
  const std::uint64_t allocated = manager_->allocated();
  const std::uint64_t private_bytes = manager_->private_allocated();
  EXPECT_EQ(manager_->Unregister(state.get()), results::kOk);
  EXPECT_EQ(allocated - manager_->allocated(), 12288u);
  EXPECT_EQ(private_bytes - manager_->private_allocated(), 4096u);
  EXPECT_EQ(manager_->source_count(), 1u);
  EXPECT_EQ(manager_->Unregister(nullptr), results::kUnspecified);
}

TEST_F(ManagerTest, UnregisterGivesBackPrivateGrantsBeyondThePrivateCount) {
  // A source with nothing to swap asks again "always private"; those grants
  // must go back too, or the private total creeps up until private requests
  // are refused for good.
  SetLimits(0, 4 * kSector);
  for (int round = 0; round < 8; ++round) {
    auto state = Bare(0);
    ASSERT_EQ(Grant(*state, true), results::kOk) << round;
    ASSERT_EQ(Grant(*state, true), results::kOk) << round;
    manager_->Unregister(state.get());
    EXPECT_EQ(manager_->private_allocated(), 0u) << round;
    EXPECT_EQ(manager_->allocated(), 0u) << round;
  }
}

TEST_F(ManagerTest, ReclaimTakesOnlyBlocksBeyondThePrivateCount) {
  SetLimits(0, 4 * kSector);
  auto first = Bare(2);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Grant(*first, i < 2), results::kOk);
  auto second = Bare(0);
  ASSERT_EQ(Grant(*second, false), results::kOk);
  auto asker = Bare(0);
  // Full: the one excess block of `first` (the list's start) goes first.
  EXPECT_EQ(Grant(*asker, false), results::kOk);
  EXPECT_EQ(first->blocks(), 2u);
  EXPECT_EQ(second->blocks(), 1u);
  // Then `second`'s; then nothing is left to take.
  EXPECT_EQ(Grant(*asker, false), results::kOk);
  EXPECT_EQ(second->blocks(), 0u);
  EXPECT_EQ(Grant(*asker, false), results::kOutOfMemory);
  EXPECT_EQ(manager_->allocated(), 4 * kSector);
  EXPECT_EQ(first->duty() + second->duty(), 0u);
}

TEST_F(ManagerTest, ReclaimEndsPrivateGrantsBeyondThePrivateCount) {
  SetLimits(0, 2 * kSector);
  auto holder = Bare(0);
  ASSERT_EQ(Grant(*holder, true), results::kOk);
  ASSERT_EQ(Grant(*holder, false), results::kOk);
  auto asker = Bare(0);
  ASSERT_EQ(Grant(*asker, false), results::kOk);
  ASSERT_EQ(Grant(*asker, false), results::kOk);
  // Both of the holder's blocks went; so did its private grant.
  EXPECT_EQ(holder->blocks(), 0u);
  EXPECT_EQ(holder->private_blocks(), 0u);
  EXPECT_EQ(manager_->private_allocated(), 0u);
}

TEST_F(ManagerTest, SourceWithDutyGetsNothingFromOthers) {
  SetLimits(0, 2 * kSector);
  auto owing = Bare(0);
  ASSERT_EQ(Grant(*owing, false), results::kOk);
  auto other = Bare(0);
  ASSERT_EQ(Grant(*other, false), results::kOk);
  std::uint64_t amount = kSector, private_bytes = 0;
  ASSERT_EQ(owing->ReleaseExcessBlocks(&amount, &private_bytes), 1u);
  EXPECT_EQ(manager_->AcquireBlock(kSector, owing.get(), false), results::kOutOfMemory);
  EXPECT_EQ(other->blocks(), 1u);
  std::uint64_t freed = 0;
  owing->FreeDutyBlocks(1, &freed);
  EXPECT_EQ(freed, kSector);
  manager_->ReturnBlocks(freed, 0);
}

TEST_F(ManagerTest, SecondFormRefusesLimitsOf4GiB) {
  const MemoryCacheSettings first{100, 200, 300};
  ASSERT_EQ(manager_->SetSettings(&first), results::kOk);
  const MemoryCacheSettings2 cases[] = {{0, 0x100000000ull, 5}, {0x100000000ull, 0, 5}};
  for (const auto& settings : cases) {
    EXPECT_EQ(manager_->SetSettings(&settings), results::kOutOfMemory);
    MemoryCacheSettings now{};
    ASSERT_EQ(manager_->GetSettings(&now), results::kOk);
    EXPECT_EQ(now.low_limit, 100u);
    EXPECT_EQ(now.high_limit, 200u);
    EXPECT_EQ(now.interval, 300u);
  }
}

TEST_F(ManagerTest, IntervalsConvertBetweenForms) {
  const MemoryCacheSettings2 second{1000, 0xFFFFFFFFull, 1500};
  ASSERT_EQ(manager_->SetSettings(&second), results::kOk);
  MemoryCacheSettings2 out2{};
  ASSERT_EQ(manager_->GetSettings(&out2), results::kOk);
  EXPECT_EQ(out2.low_limit, 1000u);
  EXPECT_EQ(out2.high_limit, 0xFFFFFFFFull);
  EXPECT_EQ(out2.interval_ms, 1500u);
  MemoryCacheSettings out1{};
  ASSERT_EQ(manager_->GetSettings(&out1), results::kOk);
  EXPECT_EQ(out1.interval, 15000000u);
  // The trace line of the limits.
  EXPECT_EQ(CountLines(locator_.tracer, "cache\tset limits: low=1000, high=4294967295"), 1u);
}

TEST_F(ManagerTest, AnswersItsFiveInterfaces) {
  for (iid_t iid :
       {0u, IMemoryCacheManager::kIid, IMemoryCacheSettingsWriter::kIid, IMemoryCacheSettings::kIid,
        IMemoryCacheSettingsWriter2::kIid, IMemoryCacheSettings2::kIid}) {
    void* out = nullptr;
    ASSERT_EQ(manager_->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    static_cast<IObject*>(out)->Release();
  }
  void* out = &out;
  EXPECT_EQ(manager_->QueryInterface(ICachedSource::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // The writer faces are the first slots of the full ones.
  InterfacePtr<IMemoryCacheSettingsWriter2> writer;
  ASSERT_EQ(manager_->QueryInterface(IMemoryCacheSettingsWriter2::kIid, writer.OutVoid()),
            results::kOk);
  const MemoryCacheSettings2 settings{1, 2, 3};
  EXPECT_EQ(writer->SetSettings(&settings), results::kOk);
  MemoryCacheSettings2 back{};
  manager_->GetSettings(&back);
  EXPECT_EQ(back.high_limit, 2u);
}

TEST_F(ManagerTest, FactoryGetterServesOnlyTheManager) {
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(services::GetCacheFactory(0x81ac2edf, &factory), results::kOk);
  ASSERT_NE(factory, nullptr);
  InterfacePtr<IMemoryCacheSettings> settings;
  ASSERT_EQ(factory->CreateInstance(&locator_, IMemoryCacheSettings::kIid, settings.OutVoid()),
            results::kOk);
  MemoryCacheSettings out{1, 1, 1};
  EXPECT_EQ(settings->GetSettings(&out), results::kOk);
  EXPECT_EQ(out.high_limit, 0u);
  settings.reset();
  IObjectFactory* other = factory;
  EXPECT_EQ(services::GetCacheFactory(0x81ac2ede, &other), results::kNotImplemented);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(services::GetCacheFactory(0x81ac2edf, nullptr), results::kInvalidArgument);
}

// The road of the reclaim example, through real sources over real files.

TEST_F(ManagerTest, BlockRequestMakesAnotherSourceGiveBackItsMiddleSector) {
  SetLimits(0, 12288);
  std::mt19937_64 random(1);
  const auto a_bytes = RandomBytes(random, 2 * kSector);
  const auto b_bytes = RandomBytes(random, 2 * kSector);
  OpenSource a = Open("a", a_bytes, kSector);
  OpenSource b = Open("b", b_bytes, kSector);
  ASSERT_EQ(ReadBytes(a.source.get(), 0, 10).size(), 10u);
  ASSERT_EQ(ReadBytes(b.source.get(), 0, 10).size(), 10u);
  const std::vector<std::uint8_t> changed(100, 0x5A);
  ASSERT_EQ(WriteBytes(b.source.get(), kSector + 50, changed), results::kOk);
  ASSERT_EQ(manager_->allocated(), 12288u);

  result_t r;
  const auto read = ReadBytes(a.source.get(), kSector, kSector, &r);
  ASSERT_EQ(r, results::kOk);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), a_bytes.begin() + kSector));
  EXPECT_EQ(a.impl->ResidentSectors(), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(b.impl->ResidentSectors(), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(manager_->allocated(), 12288u);
  // B's dirty sector went to its file before its block was given up.
  const auto b_file = ReadWholeFile(b.path);
  EXPECT_TRUE(std::equal(changed.begin(), changed.end(), b_file.begin() + kSector + 50));
  EXPECT_EQ(ReadBytes(b.source.get(), kSector + 50, 100), changed);
}

TEST_F(ManagerTest, ClosingASourceGivesBackItsAlwaysPrivateBlock) {
  // T holds 14 blocks of 512 bytes, 8 of them private; S (4096-byte
  // sectors, no private blocks) gets 6 of T's blocks (3072 bytes) back, not
  // enough, and then the "always private" grant.
  SetLimits(0, 8192);
  std::mt19937_64 random(2);
  OpenSource t = Open("t", RandomBytes(random, 14 * 512), 512, 8);
  ASSERT_EQ(ReadBytes(t.source.get(), 0, 14 * 512).size(), 14u * 512);
  ASSERT_EQ(manager_->allocated(), 7168u);
  ASSERT_EQ(manager_->private_allocated(), 4096u);
  OpenSource s = Open("s", RandomBytes(random, kSector), kSector);
  ASSERT_EQ(ReadBytes(s.source.get(), 0, kSector).size(), kSector);
  ASSERT_EQ(s.impl->state().private_blocks(), 1u);
  ASSERT_EQ(manager_->private_allocated(), 8192u);
  s.Close();
  EXPECT_EQ(manager_->allocated(), 4096u);
  EXPECT_EQ(manager_->private_allocated(), 4096u);
  EXPECT_EQ(t.impl->state().blocks(), 8u);
}

TEST_F(ManagerTest, PromiseThatCannotBeKeptLeavesTheBlockCounted) {
  SetLimits(0, kSector);
  std::mt19937_64 random(6);
  const auto a_bytes = RandomBytes(random, kSector);
  OpenSource a = Open("a", a_bytes, kSector);
  ASSERT_EQ(WriteBytes(a.source.get(), 0, {7, 7, 7}), results::kOk);
  a.file->set_fail_writes(true);
  // B's request makes A promise its dirty block, which it cannot write back.
  const auto b_bytes = RandomBytes(random, kSector);
  OpenSource b = Open("b", b_bytes, kSector);
  EXPECT_EQ(ReadBytes(b.source.get(), 0, kSector), b_bytes);
  // Once for B's request, once for its "always private" retry.
  EXPECT_EQ(CountLines(locator_.tracer, ": Cannot release 1 duty sectors, asked 1"), 2u);
  EXPECT_EQ(a.impl->state().blocks(), 1u);
  EXPECT_EQ(a.impl->state().duty(), 0u);
  EXPECT_EQ(manager_->allocated(), kSector);
  a.file->set_fail_writes(false);
  a.Close();
  EXPECT_EQ(ReadWholeFile(a.path)[1], 7);
}

TEST_F(ManagerTest, ShrinkWithoutIntervalKeepsOnlyPrivateBlocks) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(3);
  OpenSource a = Open("a", RandomBytes(random, 3 * kSector), kSector, 1);
  OpenSource b = Open("b", RandomBytes(random, 3 * kSector), kSector, 1);
  const std::vector<std::uint8_t> changed(kSector, 0x33);
  for (OpenSource* s : {&a, &b}) {
    ASSERT_EQ(ReadBytes(s->source.get(), 0, 3 * kSector).size(), 3u * kSector);
    ASSERT_EQ(WriteBytes(s->source.get(), kSector, changed), results::kOk);
  }
  ASSERT_EQ(manager_->allocated(), 6u * kSector);
  // Every access lies before the call once the clock has moved on.
  const std::uint64_t last = platform::GetSystemTimeAsFileTime();
  while (platform::GetSystemTimeAsFileTime() == last) {
  }
  EXPECT_EQ(manager_->ShrinkUsedMemory(), results::kOk);
  EXPECT_EQ(manager_->allocated(), 2u * kSector);
  EXPECT_EQ(manager_->private_allocated(), 2u * kSector);
  for (OpenSource* s : {&a, &b}) {
    EXPECT_EQ(s->impl->state().blocks(), 1u);
    const auto file = ReadWholeFile(s->path);
    EXPECT_TRUE(std::equal(changed.begin(), changed.end(), file.begin() + kSector));
  }
  EXPECT_EQ(CountLines(locator_.tracer, "compacted to 8192"), 1u);
}

TEST_F(ManagerTest, ShrinkSparesBlocksUsedWithinTheInterval) {
  SetLimits(0, 1 << 20, 36000000000ull);  // an hour
  std::mt19937_64 random(4);
  OpenSource a = Open("a", RandomBytes(random, 3 * kSector), kSector);
  ASSERT_EQ(ReadBytes(a.source.get(), 0, 3 * kSector).size(), 3u * kSector);
  EXPECT_EQ(manager_->ShrinkUsedMemory(), results::kOk);
  EXPECT_EQ(a.impl->state().blocks(), 3u);
}

TEST_F(ManagerTest, LoweringTheHighLimitShrinksAtOnce) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(5);
  OpenSource a = Open("a", RandomBytes(random, 4 * kSector), kSector);
  ASSERT_EQ(ReadBytes(a.source.get(), 0, 4 * kSector).size(), 4u * kSector);
  const std::uint64_t last = platform::GetSystemTimeAsFileTime();
  while (platform::GetSystemTimeAsFileTime() == last) {
  }
  SetLimits(0, kSector);
  EXPECT_EQ(manager_->allocated(), 0u);
}

}  // namespace
}  // namespace zun::cache_testing
