/*
 * Checks that a started thread runs its object once and then drops the reference it was given, and
 * that stopping joins the thread unless the thread stops itself. Runnable lives on the test's
 * stack and its Release only counts, so a test must know that refs has reached 0, by joining or by
 * WaitUntilReleased, before the object goes out of scope.
 */
#include "zun/rtl/fs/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "zun/rtl/sync/tests/check_recorder.h"

namespace zun {
namespace {

// Counts its runs and releases; Run answers `answer` after `body`.
class Runnable final : public IThreadRunnable {
 public:
  explicit Runnable(result_t answer) : answer_(answer) {}

  result_t Run() override {
    ++runs;
    if (body) body();
    return answer_;
  }
  // The count is the last thing the thread touches, so a test that has seen
  // it reach 0 may destroy the runnable.
  std::uint32_t Release() override { return refs.fetch_sub(1) - 1; }

  // For a thread that was detached and can no longer be joined.
  void WaitUntilReleased() const {
    while (refs.load() != 0) std::this_thread::yield();
  }

  std::atomic<int> runs{0};
  // Starts at 1: the reference that StartThread takes over.
  std::atomic<std::uint32_t> refs{1};
  // Set it before StartThread, because the new thread reads it without a lock.
  std::function<void()> body;

 private:
  const result_t answer_;
};

TEST(ThreadStartTest, RunsThenReleasesAndAnswersTheRunResult) {
  // A failing answer shows that Run's result becomes the exit code and does not affect what
  // StartThread or StopThread answers.
  Runnable runnable(results::kInvalidArgument);
  std::unique_ptr<platform::Thread> thread;
  ASSERT_EQ(StartThread(&runnable, thread), results::kOk);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->Wait(platform::kInfinite), platform::WaitOutcome::kSignaled);
  EXPECT_EQ(thread->GetExitCode(), static_cast<std::uint32_t>(results::kInvalidArgument));
  EXPECT_EQ(StopThread(thread), results::kOk);
  EXPECT_FALSE(thread);
  EXPECT_EQ(runnable.runs.load(), 1);
  EXPECT_EQ(runnable.refs.load(), 0u);
  EXPECT_EQ(StopThread(thread), results::kOk);  // an empty holder
}

TEST(ThreadStartTest, StopWaitsForTheThread) {
  Runnable runnable(results::kOk);
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  runnable.body = [started] { started.wait(); };
  std::unique_ptr<platform::Thread> thread;
  ASSERT_EQ(StartThread(&runnable, thread, 256 * 1024), results::kOk);
  // The body is let go only now, so Run may still be under way when StopThread is called.
  go.set_value();
  EXPECT_EQ(StopThread(thread), results::kOk);
  // Joined: the release that follows Run has happened.
  EXPECT_EQ(runnable.refs.load(), 0u);
}

TEST(ThreadStartTest, RefusesWhatCannotStart) {
  std::unique_ptr<platform::Thread> thread;
  EXPECT_EQ(StartThread(nullptr, thread), results::kInvalidArgument);

  Runnable first(results::kOk);
  ASSERT_EQ(StartThread(&first, thread), results::kOk);
  testing::CheckRecorder checks;
  Runnable second(results::kOk);
  // The holder counts as occupied until StopThread empties it, even if the first thread has
  // already ended.
  EXPECT_EQ(StartThread(&second, thread), results::kInvalidState);
  EXPECT_EQ(checks.reports(), 1);
  EXPECT_EQ(second.refs.load(), 0u);  // its reference was the thread's to drop
  EXPECT_EQ(second.runs.load(), 0);
  EXPECT_EQ(StopThread(thread), results::kOk);
}

TEST(ThreadStartTest, AThreadThatStopsItselfDoesNotWaitForItself) {
  testing::CheckRecorder checks;
  Runnable runnable(results::kOk);
  std::unique_ptr<platform::Thread> thread;
  std::promise<void> held;
  std::shared_future<void> holder_set = held.get_future().share();
  result_t stopped = results::kUnexpected;
  runnable.body = [&] {
    // StopThread reads `thread` on the new thread, so it must wait until StartThread has finished
    // filling the holder.
    holder_set.wait();
    stopped = StopThread(thread);
  };
  ASSERT_EQ(StartThread(&runnable, thread), results::kOk);
  held.set_value();
  // There is no thread left to join. The release comes after the write to `stopped`, so seeing it
  // makes that value readable here.
  runnable.WaitUntilReleased();
  EXPECT_EQ(stopped, results::kInvalidState);
  EXPECT_EQ(checks.reports(), 1);
  EXPECT_FALSE(thread);
}

}  // namespace
}  // namespace zun
