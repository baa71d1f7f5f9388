// Threads sharing one manager: block grants racing for the limit, sources
// reclaiming from each other while they open and close, and one source used
// by several threads at once.
#include <gtest/gtest.h>

#include <barrier>
#include <latch>
#include <memory>
#include <thread>

#include "zun/source/system/cache/tests/cache_test_support.h"
#include "zun/source/system/cache/tests/source_model.h"

namespace zun::cache_testing {
namespace {

// The latches and barriers below are sized by this number, so each thread has to arrive at them or
// the others wait forever.
constexpr int kThreads = 4;

using ThreadsTest = CacheTest;

TEST_F(ThreadsTest, ConcurrentGrantsNeverPassTheHighLimit) {
  // Many rounds of more requests than the limit holds, all started at once:
  // each round must grant exactly the limit.
  constexpr std::uint32_t kBlock = 4096, kBlocks = 8, kRounds = 1000;
  SetLimits(0, kBlocks * kBlock);
  std::vector<std::shared_ptr<cache::SourceState>> states;
  for (int t = 0; t < kThreads; ++t) {
    // No blocks counted on the states, so there is nothing to reclaim.
    states.push_back(std::make_shared<cache::SourceState>(nullptr, kBlock, 0));
    ASSERT_EQ(manager_->Register(states.back()), results::kOk);
  }
  std::atomic<std::uint32_t> granted{0};
  // The test's own thread is the extra party: it starts each round and learns when the workers
  // have finished it.
  std::barrier sync(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint32_t round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();
        // Each thread asks for the whole limit by itself, so a round makes 32 requests for 8
        // blocks. However the threads interleave, exactly 8 must succeed.
        for (std::uint32_t i = 0; i < kBlocks; ++i) {
          if (Succeeded(manager_->AcquireBlock(kBlock, states[t].get(), i % 2 == 0))) ++granted;
        }
        sync.arrive_and_wait();
      }
    });
  }
  for (std::uint32_t round = 0; round < kRounds; ++round) {
    // The first wait starts the round and the second ends it. From then until the next start the
    // workers only wait, so the counters can be read and reset without a race.
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    EXPECT_EQ(granted.exchange(0), kBlocks) << "round " << round;
    EXPECT_EQ(manager_->allocated(), std::uint64_t{kBlocks} * kBlock);
    // Everything granted goes back, or the next round would find the limit used up and grant
    // nothing.
    manager_->ReturnBlocks(manager_->allocated(), manager_->private_allocated());
  }
  // The workers use raw pointers to the states, so they must have ended before the states are
  // unregistered.
  for (auto& thread : threads) thread.join();
  for (auto& state : states) manager_->Unregister(state.get());
}

TEST_F(ThreadsTest, BusySourceKeepsItsPromiseWhenItsOperationEnds) {
  constexpr std::uint32_t kSector = 4096;
  SetLimits(0, kSector);
  std::mt19937_64 random(8);
  const auto a_bytes = RandomBytes(random, kSector);
  OpenSource a = Open("a", a_bytes, kSector);
  OpenSource b = Open("b", RandomBytes(random, kSector), kSector);
  // B now holds the only block the limit allows, so A can get one only from B.
  ASSERT_EQ(ReadBytes(b.source.get(), 0, 10).size(), 10u);
  // Another thread holds B's lock, as B's own operation would.
  std::latch held(1), done(1);
  std::thread holder([&] {
    b.impl->state().lock().Enter();
    held.count_down();
    done.wait();
    b.impl->state().lock().Leave();
  });
  held.wait();
  // A does not wait for B: it reads through its stream meanwhile.
  EXPECT_EQ(ReadBytes(a.source.get(), 0, kSector), a_bytes);
  EXPECT_TRUE(a.impl->ResidentSectors().empty());
  // B could not be made to give up its block while its lock was held, so the request is noted as a
  // debt of one block.
  EXPECT_EQ(b.impl->state().duty(), 1u);
  done.count_down();
  holder.join();
  std::uint64_t size;
  // GetSize needs no sector itself, but it is an operation of B, and B settles its debt with it:
  // the block is given up and the manager's count drops to 0.
  ASSERT_EQ(b->GetSize(&size), results::kOk);
  EXPECT_EQ(b.impl->state().duty(), 0u);
  EXPECT_TRUE(b.impl->ResidentSectors().empty());
  EXPECT_EQ(manager_->allocated(), 0u);
  // The same read as before, but now the limit has room, so A keeps the sector in a block.
  EXPECT_EQ(ReadBytes(a.source.get(), 0, kSector), a_bytes);
  EXPECT_EQ(a.impl->ResidentSectors(), (std::vector<std::uint64_t>{0}));
}

TEST_F(ThreadsTest, SourcesOfFourThreadsShareOneManager) {
  SetLimits(0, 16384);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937_64 random(100 + t);
      // The first source has sectors of 512, 1024, 2048 or 4096 bytes depending on the thread, and
      // a private block only in threads 1 and 3. Blocks of different sizes thus compete for one
      // limit.
      const CachedSourceParams params[] = {{512u << t, t % 2u, 0}, {4096, 1, 0}};
      int opened = 0;
      auto open = [&](int which) {
        const auto initial = RandomBytes(random, random() % (4 * params[which].sector_size));
        // The counter gives each opened source a new file name, so a reopened one does not meet
        // the file of the one before.
        const auto name = "t" + std::to_string(t) + "_" + std::to_string(opened++);
        return std::make_unique<ModelSource>(*manager_, dir_ / name, initial, params[which]);
      };
      std::unique_ptr<ModelSource> sources[] = {open(0), open(1)};
      // Both sources are open before the threads wait for each other, so the steps of all four
      // overlap.
      start.arrive_and_wait();
      for (int step = 0; step < 700; ++step) {
        if (t == 0 && step % 60 == 0) {
          // The high limit moves between 8192, 16384 and 32768 bytes while the other threads are
          // working.
          const MemoryCacheSettings settings{0, 8192u << (random() % 3), 0};
          EXPECT_EQ(manager_->SetSettings(&settings), results::kOk);
        }
        if (t == 1 && step % 37 == 0) {
          EXPECT_EQ(manager_->ShrinkUsedMemory(), results::kOk);
        }
        // Sources come and go while the others may be reclaiming from them.
        if (step % 250 == 249) {
          const int which = static_cast<int>(random() % 2);
          // The old source is closed and checked before its slot is filled again, so its final
          // contents are compared as well.
          sources[which]->CloseAndCheck();
          sources[which] = open(which);
        }
        // A failed step leaves the loop but not the thread's function, so both sources are still
        // closed and checked below.
        if (!sources[random() % 2]->Step(random)) break;
      }
      for (auto& s : sources) s->CloseAndCheck();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(CountLines(locator_.tracer, "sectorCount="), 0u);
}

TEST_F(ThreadsTest, FourThreadsShareOneSource) {
  // A region is exactly 16 sectors, so no sector belongs to two threads. Each thread can therefore
  // keep its own shadow without a lock.
  constexpr std::uint32_t kSector = 1024, kRegion = 16 * 1024;
  // 8 blocks serve 64 sectors, so the threads keep pushing each other's sectors out of memory.
  SetLimits(0, 8 * kSector);
  std::mt19937_64 seed_random(7);
  const auto initial = RandomBytes(seed_random, kThreads * kRegion);
  OpenSource s = Open("shared", initial, kSector);
  std::vector<std::vector<std::uint8_t>> shadows;
  for (int t = 0; t < kThreads; ++t)
    shadows.emplace_back(initial.begin() + t * kRegion, initial.begin() + (t + 1) * kRegion);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937_64 random(200 + t);
      auto& shadow = shadows[t];
      const std::uint64_t base = std::uint64_t{kRegion} * t;
      start.arrive_and_wait();
      for (int step = 0; step < 600; ++step) {
        // The length is 1 to 3072 bytes, cut at the region's end: offset 16000 leaves at most 384.
        // An unaligned request of full length touches four sectors.
        const std::uint64_t offset = random() % kRegion;
        const std::size_t length =
            1 + random() % std::min<std::uint64_t>(3 * kSector, kRegion - offset);
        if (random() % 2) {
          const auto bytes = RandomBytes(random, length);
          // A failed ASSERT returns from this thread's function only; the other threads go on and
          // are still joined.
          ASSERT_EQ(WriteBytes(s.source.get(), base + offset, bytes), results::kOk);
          std::copy(bytes.begin(), bytes.end(), shadow.begin() + static_cast<long>(offset));
        } else {
          const auto read = ReadBytes(s.source.get(), base + offset, length);
          ASSERT_TRUE(
              std::equal(read.begin(), read.end(), shadow.begin() + static_cast<long>(offset)))
              << "thread " << t << " at " << offset;
          // The comparison above runs over the bytes read, so an empty or short result would pass
          // it; the length needs its own check.
          ASSERT_EQ(read.size(), length);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Closing waits for the joins, since the threads use the source until they end. It also writes
  // what is still dirty before the file is compared.
  s.Close();
  std::vector<std::uint8_t> expected;
  for (const auto& shadow : shadows) expected.insert(expected.end(), shadow.begin(), shadow.end());
  EXPECT_EQ(ReadWholeFile(s.path), expected);
}

}  // namespace
}  // namespace zun::cache_testing
