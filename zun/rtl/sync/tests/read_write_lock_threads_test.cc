/*
 * Runs the lock under real threads to check who gets in, and in what order. A holder thread
 * acquires, writes its name in the journal, signals, and keeps the lock until told to let go. The
 * tests watch the lock's waiting counters to learn that a thread has queued before they take the
 * next step, so the order does not depend on sleeps. A last test mixes readers and writers freely
 * to look for overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/event.h"
#include "zun/rtl/sync/read_write_lock.h"

namespace zun {
namespace {

using std::chrono::steady_clock;

// Waits until `condition` holds; the bound only keeps a broken lock from
// hanging the suite, it measures nothing.
bool Eventually(const std::function<bool()>& condition) {
  const auto give_up = steady_clock::now() + std::chrono::seconds(30);
  // The condition is tested before the deadline, so one that already holds succeeds at once.
  while (!condition()) {
    if (steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

std::unique_ptr<platform::Event> ManualEvent() {
  // With manual reset the event stays set, so it can be waited on and polled repeatedly, and a
  // release signalled early is not lost.
  return platform::Event::Create(/*manual_reset=*/true, /*initially_set=*/false);
}

// The order in which threads got the lock.
class Journal {
 public:
  void Add(const std::string& who) {
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(who);
  }
  std::vector<std::string> entries() const {
    std::lock_guard<std::mutex> hold(mutex_);
    // The copy is made while the mutex is held, so a caller can compare it while threads still add
    // entries.
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A thread that takes the lock, notes it, holds it until told, releases it.
class Holder {
 public:
  // The thread keeps references to the lock and the journal, so both must outlive the holder; the
  // name is copied.
  Holder(ReadWriteLock& lock, Journal& journal, std::string name, bool exclusive)
      : release_(ManualEvent()), acquired_(ManualEvent()) {
    thread_ = std::thread([this, &lock, &journal, name, exclusive] {
      // Stored before the acquired event is set, so a test may read it once WaitAcquired has
      // returned.
      acquire_result_ = exclusive ? lock.AcquireExclusive() : lock.AcquireShared();
      journal.Add(name);
      acquired_->Set();
      release_->Wait(platform::kInfinite);
      // Written as the thread ends, so it may be read only after Finish has joined the thread.
      release_result_ = lock.Release();
    });
  }
  ~Holder() { Finish(); }

  bool WaitAcquired() {
    return acquired_->Wait(platform::kInfinite) == platform::WaitOutcome::kSignaled;
  }
  // A zero timeout polls the event without blocking.
  bool HasAcquired() { return acquired_->Wait(0) == platform::WaitOutcome::kSignaled; }
  void LetGo() { release_->Set(); }
  void Finish() {
    LetGo();
    // Finish may run twice, from a test and then from the destructor; the second time there is
    // nothing left to join.
    if (thread_.joinable()) thread_.join();
  }
  result_t acquire_result() const { return acquire_result_; }
  result_t release_result() const { return release_result_; }

 private:
  std::unique_ptr<platform::Event> release_;
  std::unique_ptr<platform::Event> acquired_;
  // Starts at a value other than kOk, so a call that never ran cannot pass for a success.
  result_t acquire_result_ = -1;
  result_t release_result_ = -1;
  std::thread thread_;
};

class ReadWriteLockThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lock_.Initialise(), results::kOk);
    ASSERT_NE(release_, nullptr);
  }

  ReadWriteLock::State state() const { return lock_.state(); }

  ReadWriteLock lock_;
  Journal journal_;
  std::unique_ptr<platform::Event> release_ = ManualEvent();
};

TEST_F(ReadWriteLockThreadsTest, AWaitingWriterGoesBeforeALaterReader) {
  std::vector<std::unique_ptr<Holder>> readers;
  for (int i = 0; i < 3; ++i) {
    readers.push_back(std::make_unique<Holder>(lock_, journal_, "reader", false));
    // Each reader is in before the next starts, which fixes the journal's order.
    ASSERT_TRUE(readers.back()->WaitAcquired());
  }
  Holder writer(lock_, journal_, "writer", true);
  // The writer must be queued before the late reader starts; otherwise that reader would simply
  // join the other three.
  ASSERT_TRUE(Eventually([&] { return state().waiting_writers == 1; }));
  Holder late_reader(lock_, journal_, "late reader", false);
  ASSERT_TRUE(Eventually([&] { return state().waiting_readers == 1; }));
  EXPECT_EQ(state().active, 3);

  readers[0]->Finish();
  readers[1]->Finish();
  // Two of three readers have left, so `active` is 1 and the writer must still wait.
  EXPECT_FALSE(writer.HasAcquired());
  readers[2]->Finish();
  ASSERT_TRUE(writer.WaitAcquired());
  EXPECT_EQ(writer.acquire_result(), results::kOk);
  // The late reader is still queued behind the writer.
  ASSERT_TRUE(Eventually([&] { return state().owner != ReadWriteLock::kNoOwner; }));
  EXPECT_FALSE(late_reader.HasAcquired());
  EXPECT_EQ(state().active, -1);
  EXPECT_EQ(state().waiting_readers, 1);

  writer.Finish();
  ASSERT_TRUE(late_reader.WaitAcquired());
  EXPECT_EQ(late_reader.acquire_result(), results::kOk);
  EXPECT_EQ(journal_.entries(),
            (std::vector<std::string>{"reader", "reader", "reader", "writer", "late reader"}));
  // Joins the thread, so that its release result can be read below.
  late_reader.Finish();
  for (auto& reader : readers) EXPECT_EQ(reader->release_result(), results::kOk);
  EXPECT_EQ(writer.release_result(), results::kOk);
  EXPECT_EQ(late_reader.release_result(), results::kOk);
  EXPECT_EQ(state().active, 0);
}

TEST_F(ReadWriteLockThreadsTest, AReleasingWriterWakesTheWaitingWriterOnly) {
  Holder first_writer(lock_, journal_, "first writer", true);
  ASSERT_TRUE(first_writer.WaitAcquired());
  Holder reader_a(lock_, journal_, "reader", false);
  Holder reader_b(lock_, journal_, "reader", false);
  // Both readers queue before the second writer does, so the writer's going first shows preference
  // and not order of arrival.
  ASSERT_TRUE(Eventually([&] { return state().waiting_readers == 2; }));
  Holder second_writer(lock_, journal_, "second writer", true);
  ASSERT_TRUE(Eventually([&] { return state().waiting_writers == 1; }));

  first_writer.Finish();
  ASSERT_TRUE(second_writer.WaitAcquired());
  EXPECT_FALSE(reader_a.HasAcquired());
  EXPECT_FALSE(reader_b.HasAcquired());
  // One snapshot, so that the three counters compared below belong to the same moment.
  const ReadWriteLock::State handed = state();
  EXPECT_EQ(handed.active, -1);
  EXPECT_EQ(handed.waiting_readers, 2);
  // The handover took the second writer off the waiting count when it set `active` to -1.
  EXPECT_EQ(handed.waiting_writers, 0);

  // Its release lets both readers in together.
  second_writer.LetGo();
  ASSERT_TRUE(reader_a.WaitAcquired());
  ASSERT_TRUE(reader_b.WaitAcquired());
  // Neither reader lets go until its holder is destroyed at the end of the test, so both are still
  // counted.
  EXPECT_EQ(state().active, 2);
  // The readers share one name because either of them may reach the journal first.
  EXPECT_EQ(journal_.entries(),
            (std::vector<std::string>{"first writer", "second writer", "reader", "reader"}));
}

TEST_F(ReadWriteLockThreadsTest, WritersExcludeEachOtherAndReaders) {
  long value = 0;  // written under the exclusive lock only
  // Atomic because several readers may set it at the same time under their shared holds.
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Threads 0, 2 and 4 write; 1, 3 and 5 read.
        if (t % 2 == 0) {
          ExclusiveLock writer(lock_);
          // Two separate steps leave the value odd in between, so a reader that sees an odd value
          // has overlapped a writer.
          value += 1;
          value += 1;
        } else {
          SharedLock reader(lock_);
          if (value % 2 != 0) torn = true;
        }
      }
    });
  }
  // After the joins the value can be read without the lock.
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(torn);
  // Three writers, 300 rounds and 2 per round make 1800; increments lost between overlapping
  // writers would leave it lower.
  EXPECT_EQ(value, 3 * 300 * 2);
  EXPECT_EQ(state().active, 0);
}

}  // namespace
}  // namespace zun
