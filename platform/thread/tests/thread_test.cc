#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/event.h"
#include "platform/thread/sleep.h"
#include "platform/thread/thread.h"
#include "platform/thread/thread_id.h"
#include "platform/thread/tls.h"

namespace zun::platform {
namespace {

TEST(ThreadId, DiffersBetweenThreadsAndIsStableWithinOne) {
  const std::uint32_t mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::uint32_t theirs = 0;
  std::thread([&] { theirs = GetCurrentThreadId(); }).join();
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<std::uint32_t>(::getpid()));
}

TEST(Thread, RunsTheBodyAndKeepsItsExitCode) {
  std::uint32_t seen_id = 0;
  auto go = Event::Create(true, false);
  auto thread = Thread::Start(
      [&] {
        go->Wait(kInfinite);
        seen_id = GetCurrentThreadId();
        return 42u;
      },
      256 * 1024);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->id(), 0u);
  EXPECT_EQ(thread->GetExitCode(), kStillActive);
  EXPECT_EQ(thread->Wait(10), WaitOutcome::kTimeout);
  go->Set();
  EXPECT_EQ(WaitForSingleObject(thread.get(), kInfinite), WaitOutcome::kSignaled);
  EXPECT_TRUE(thread->Join());
  EXPECT_TRUE(thread->Join());
  EXPECT_EQ(thread->GetExitCode(), 42u);
  EXPECT_EQ(seen_id, thread->id());
}

TEST(Thread, TinyStackSizesAreRaisedToTheMinimum) {
  for (std::size_t size : {std::size_t{1}, std::size_t{4097}}) {
    auto thread = Thread::Start([] { return 7u; }, size);
    ASSERT_NE(thread, nullptr) << size;
    EXPECT_TRUE(thread->Join());
    EXPECT_EQ(thread->GetExitCode(), 7u);
  }
}

TEST(Thread, AnEmptyBodyIsRefused) {
  SetLastError(0);
  EXPECT_EQ(Thread::Start(Thread::Body{}), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(Thread, JoinOnItselfFailsInsteadOfDeadlocking) {
  std::unique_ptr<Thread> thread;
  auto started = Event::Create(true, false);
  std::atomic<bool> joined_self{true};
  std::atomic<std::uint32_t> error{0};
  thread = Thread::Start([&] {
    started->Wait(kInfinite);
    joined_self = thread->Join();
    error = GetLastError();
    return 0u;
  });
  ASSERT_NE(thread, nullptr);
  started->Set();
  EXPECT_TRUE(thread->Join());
  EXPECT_FALSE(joined_self);
  EXPECT_EQ(error, kErrorPossibleDeadlock);
}

TEST(Thread, DestroyingTheObjectJoins) {
  std::atomic<bool> finished{false};
  {
    auto thread = Thread::Start([&] {
      Sleep(1);
      finished = true;
      return 0u;
    });
    ASSERT_NE(thread, nullptr);
  }
  EXPECT_TRUE(finished);
}

// A thread cannot join itself: one whose object goes on the thread itself
// counts as not joined until another thread's JoinReleased has reaped it.
TEST(Thread, AThreadReleasedOnItselfCountsUntilAnotherThreadJoinsIt) {
  const std::uint32_t before = Thread::JoinReleased();
  auto release = Event::Create(true, false);
  auto released = Event::Create(true, false);
  auto finish = Event::Create(true, false);
  std::unique_ptr<Thread> thread;
  thread = Thread::Start([&] {
    release->Wait(kInfinite);
    thread.reset();
    released->Set();
    finish->Wait(kInfinite);  // still running after its object is gone
    return 0u;
  });
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(Thread::JoinReleased(), before + 1);
  release->Set();
  released->Wait(kInfinite);
  EXPECT_EQ(Thread::JoinReleased(), before + 1);
  finish->Set();
  std::uint32_t left = before + 1;
  for (int i = 0; i < 10000 && left != before; ++i) {
    Sleep(1);
    left = Thread::JoinReleased();
  }
  EXPECT_EQ(left, before);
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(index_, kTlsOutOfIndexes); }
  void TearDown() override {
    if (index_ != kTlsOutOfIndexes) TlsFree(index_);
  }
  std::uint32_t index_ = TlsAlloc();
};

TEST_F(TlsTest, ValuesArePerThreadAndStartNull) {
  int mine = 1;
  SetLastError(kErrorAccessDenied);
  EXPECT_EQ(TlsGetValue(index_), nullptr);
  EXPECT_EQ(GetLastError(), kErrorSuccess) << "a stored null is told from a failure";
  ASSERT_TRUE(TlsSetValue(index_, &mine));

  void* seen_there = &mine;
  int theirs = 2;
  void* theirs_after = nullptr;
  std::thread([&] {
    seen_there = TlsGetValue(index_);
    TlsSetValue(index_, &theirs);
    theirs_after = TlsGetValue(index_);
  }).join();
  EXPECT_EQ(seen_there, nullptr);
  EXPECT_EQ(theirs_after, &theirs);
  EXPECT_EQ(TlsGetValue(index_), &mine);
}

TEST_F(TlsTest, AFreedOrForeignIndexIsRefused) {
  ASSERT_TRUE(TlsFree(index_));
  const std::uint32_t freed = index_;
  index_ = kTlsOutOfIndexes;
  for (std::uint32_t bad : {freed, 100000u, kTlsOutOfIndexes}) {
    SetLastError(0);
    EXPECT_FALSE(TlsSetValue(bad, this)) << bad;
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(bad), nullptr);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    SetLastError(0);
    EXPECT_FALSE(TlsFree(bad));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
}

}  // namespace
}  // namespace zun::platform
