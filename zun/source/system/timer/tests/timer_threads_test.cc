/*
 * Drives a Timer from a clock that stands still until the test moves it: Advance adds milliseconds
 * and wakes the timer thread, the timer hands due runs to a ThreadPool1, and the tests watch run
 * counts and trace lines. Timer thread and pool work on their own, so a test waits with Eventually
 * for an effect and with Settle for handed-over runs to end. TearDown then checks that references,
 * locator, memory and live objects are back where they began. The later tests use the process
 * clock, most of them through the factories.
 */
#include "zun/source/system/timer/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/time/tick_count.h"
#include "zun/rtl/live_objects.h"
#include "zun/source/system/threads/tests/thread_test_support.h"
#include "zun/source/system/threads/thread_pool1.h"
#include "zun/source/system/timer/timer_factory.h"

namespace zun::services {
namespace {

using testing::Eventually;
using testing::Gate;
using testing::PoolParams;
using testing::TestTask;

// Milliseconds that move only when the test says so.
class FakeTicks final : public platform::TickSource {
 public:
  // One millisecond is 10000 ticks, so 15 ms read as 150000.
  std::int64_t Ticks() noexcept override { return milliseconds.load() * 10000; }
  std::int64_t Maximum() const noexcept override { return INT64_MAX; }
  std::atomic<std::int64_t> milliseconds{0};
};

// A timer on the locator's ThreadPool1 that reads a clock the test moves.
class TimerTest : public ::testing::Test {
 protected:
  // The order matters: the pool needs the manager, and the locator must already offer the pool
  // when the timer is made from it.
  void SetUp() override {
    manager_ = testing::StartManager(locator_, 64);
    pool_ = MakePool(PoolParams(0, 8));
    locator_.pool = pool_.get();
    timer_ = MakeTimer();
  }
  // Takes things down in reverse: the timer first, so that no new run reaches a pool, then the
  // pools once they are drained, then the manager. The counts are compared last, when nothing
  // should be held. A test that releases the timer itself leaves timer_ null.
  void TearDown() override {
    if (timer_) timer_->Release();
    for (auto& pool : pools_) pool->WaitForAllTasks();
    locator_.pool = nullptr;
    pool_.reset();
    pools_.clear();
    locator_.manager = nullptr;
    manager_->Release();
    for (const auto& task : tasks_) EXPECT_EQ(task->refs(), 0u);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(LiveObjects::Count(), live_before_);
  }

  InterfacePtr<IThreadPool1> MakePool(const ThreadPoolParams& params) {
    InterfacePtr<IThreadPool1> pool;
    EXPECT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, pool.OutVoid()),
              results::kOk);
    EXPECT_EQ(pool->Init(&params, nullptr), results::kOk);
    // This second reference lets TearDown drain the pool even after the test has dropped its own
    // pointer.
    pools_.push_back(pool);
    return pool;
  }
  // Uses the pool the locator offers at that moment, so a test can point the locator at another
  // pool, make a timer and switch back.
  Timer* MakeTimer() {
    Timer* timer = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &timer, Timer::PoolSource::kLocator, &clock_), results::kOk);
    return timer;
  }
  // Tasks outlive the timer and the pools of the test.
  TestTask& NewTask(std::function<void()> body = {}) {
    // Each task has its own allocation, so the returned reference stays valid while the vector
    // grows.
    tasks_.push_back(std::make_unique<TestTask>(std::move(body)));
    return *tasks_.back();
  }
  void Advance(std::int64_t ms, Timer* timer = nullptr) {
    // Moving the fake clock wakes nobody by itself; the Wake that follows makes the timer thread
    // look at the new time.
    ticks_.milliseconds.fetch_add(ms);
    (timer ? timer : timer_)->Wake();
  }
  int Lines(const std::string& text) const { return locator_.CountLines(text); }
  int Dispatches() const { return Lines("zun_tim\tAdd timer task in threadpool "); }
  // Every run handed to the pool has ended (its completion reported too).
  void Settle() { pool_->WaitForAllTasks(); }

  // Read while the fixture is constructed, before SetUp makes the manager, the pool and the timer,
  // so TearDown can expect the same count again.
  const std::uint32_t live_before_ = LiveObjects::Count();
  std::vector<std::unique_ptr<TestTask>> tasks_;
  testing::ThreadServicesLocator locator_;
  FakeTicks ticks_;
  // Refers to ticks_, which therefore has to be declared before it.
  platform::MonotonicClock clock_{ticks_};
  ThreadManager* manager_ = nullptr;
  InterfacePtr<IThreadPool1> pool_;
  std::vector<InterfacePtr<IThreadPool1>> pools_;
  Timer* timer_ = nullptr;
};

TEST_F(TimerTest, SetRangeRunsEveryMinimumUntilItsDeadline) {
  TestTask& task = NewTask();
  // The last run is the first one dispatched at or after 500 - 100 + 1 = 401: the run at 400 still
  // comes before that, the one at 500 does not, which makes five.
  ASSERT_EQ(timer_->SetRange(&task, 100, 500), results::kOk);
  // Due at 100, 200, ...; the run dispatched at or after 401 ms is the last.
  for (int run = 1; run <= 5; ++run) {
    Advance(100);
    ASSERT_TRUE(Eventually([&] { return task.runs() == run; })) << run;
    // Without this the next period could fall due while the run is still going, and that run would
    // be dropped.
    Settle();
  }
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);  // removed with the fifth run
  Advance(100);
  // Waits until the timer thread has made a pass with an empty schedule, so the count below is
  // read after a sixth run would have been dispatched.
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tNO task, count:0,0") > 0; }));
  EXPECT_EQ(task.runs(), 5);
}

TEST_F(TimerTest, SetWithDelayZeroRunsOnceOnTheNextPass) {
  TestTask& task = NewTask();
  // The clock stands at 0 and the delay is 0, so the task is due without an Advance.
  ASSERT_EQ(timer_->Set(&task, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return task.ended() == 1; }));
  Settle();
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
  Advance(1000);
  // The trace line proves that a pass at 1000 ms took place; otherwise the count could be read
  // before the timer had looked.
  ASSERT_TRUE(Eventually([&] { return Lines("now=1000") > 0; }));
  EXPECT_EQ(task.runs(), 1);
}

TEST_F(TimerTest, SettingAScheduledTaskReplacesItsSchedule) {
  TestTask& task = NewTask();
  ASSERT_EQ(timer_->Set(&task, 1000), results::kOk);
  ASSERT_EQ(timer_->Set(&task, 50), results::kOk);
  EXPECT_EQ(Lines("zun_tim\tUpdate existed task"), 1);
  // The count stays at 1: the second Set changed the entry in place and added none.
  EXPECT_EQ(Lines("zun_tim\tTask time=50 count:1,1"), 1);
  Advance(50);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  Settle();
  // Had the schedule for 1000 ms survived beside the new one, Cancel would still find it and
  // answer kOk.
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
}

TEST_F(TimerTest, PeriodicRunsAreMeasuredFromEachDispatch) {
  TestTask& task = NewTask();
  ASSERT_EQ(timer_->SetPeriodic(&task, 10), results::kOk);
  Advance(15);  // five late: the next run is due at 25, not 20
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  EXPECT_EQ(Lines("zun_tim\tUpdate next start time:25 count:1,1"), 1);
  Settle();
  Advance(5);
  // At 20 ms a pass is made but nothing is due, which sets a period measured from the dispatch (15
  // + 10 = 25) apart from a fixed grid of tens.
  ASSERT_TRUE(Eventually([&] { return Lines("now=20") > 0; }));
  EXPECT_EQ(task.runs(), 1);
  Advance(5);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 2; }));
  EXPECT_EQ(Lines("zun_tim\tUpdate next start time:35 count:1,1"), 1);
  // Either success will do: the answer is kFalse if the second run is still going and kOk if it
  // has ended.
  EXPECT_TRUE(Succeeded(timer_->CancelAndWait(&task)));
}

TEST_F(TimerTest, PeriodZeroRepeatsEveryMillisecondInsteadOfSpinning) {
  TestTask& task = NewTask();
  ASSERT_EQ(timer_->SetPeriodic(&task, 0), results::kOk);  // reported, goes on
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  Settle();
  // A period of 0 is taken as 1, so after the dispatch at 0 ms the next start is 1.
  EXPECT_EQ(Lines("zun_tim\tUpdate next start time:1 count:1,1"), 1);
  Advance(1);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 2; }));
  // The timer thread lets its lock go between passes.
  EXPECT_TRUE(Succeeded(timer_->CancelAndWait(&task)));
}

// The gate holds the first run while dispatches 2 to 4 come at 20, 30 and 40 ms. Once it opens the
// count is still 1, so none of the three was kept for later; the dispatch at 50 ms then gives the
// second run.
TEST_F(TimerTest, OverlappingPeriodicRunsAreDroppedNotQueued) {
  Gate release;
  TestTask& task = NewTask([&] { release.Wait(); });
  ASSERT_EQ(timer_->SetPeriodic(&task, 10), results::kOk);
  Advance(10);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  for (int dispatch = 2; dispatch <= 4; ++dispatch) {
    Advance(10);
    // Each dispatch is awaited before the clock moves on, otherwise two periods could merge into
    // one pass.
    ASSERT_TRUE(Eventually([&] { return Dispatches() == dispatch; }));
  }
  release.Open();
  Settle();
  EXPECT_EQ(task.runs(), 1);
  Advance(10);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 2; }));
  EXPECT_EQ(timer_->Cancel(&task), results::kOk);
  Settle();
}

TEST_F(TimerTest, LastRunFallingDueDuringARunIsDeferredUntilItEnds) {
  Gate release;
  TestTask& task = NewTask([&] { release.Wait(); });
  ASSERT_EQ(timer_->SetRange(&task, 10, 30), results::kOk);  // deadline at 21 ms
  Advance(10);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  Advance(10);  // 20: not the last, dropped
  ASSERT_TRUE(Eventually([&] { return Dispatches() == 2; }));
  Advance(10);  // 30: the last, deferred
  ASSERT_TRUE(Eventually([&] { return Dispatches() == 3; }));
  // The third dispatch has already removed the schedule, so there is nothing to cancel. The
  // deferred run is still owed and starts once the gate opens.
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
  release.Open();
  ASSERT_TRUE(Eventually([&] { return task.ended() == 2; }));
  Settle();
  EXPECT_EQ(task.runs(), 2);
  EXPECT_EQ(Lines("zun_tim\tAdd missed timer task to threadpool "), 1);
}

TEST_F(TimerTest, CancelAndWaitReturnsOnlyAfterTheRunningTaskEnded) {
  Gate release;
  TestTask& task = NewTask([&] { release.Wait(); });
  ASSERT_EQ(timer_->SetPeriodic(&task, 10), results::kOk);
  Advance(10);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  // The -1 in both variables stands for a call that has not returned yet; it is no possible count
  // of ended runs.
  std::atomic<result_t> answer{-1};
  std::atomic<int> ended_when_returned{-1};
  std::thread canceller([&] {
    answer.store(timer_->CancelAndWait(&task));
    ended_when_returned.store(task.ended());
  });
  // The gate may open only after the canceller is known to be inside the call. Opened sooner, the
  // run could be over first, and the test would show no waiting.
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tCancel task in threadpool") == 1; }));
  release.Open();
  canceller.join();
  EXPECT_EQ(answer.load(), results::kFalse);  // it was running
  EXPECT_EQ(ended_when_returned.load(), 1);
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
}

TEST_F(TimerTest, CancelAndWaitFromInsideItsOwnRunDoesNotWaitForItself) {
  std::atomic<result_t> answer{-1};
  TestTask* self = nullptr;
  TestTask& task = NewTask([&] { answer.store(timer_->CancelAndWait(self)); });
  // The body needs the task's address, which exists only after NewTask returns. It is stored
  // before SetPeriodic, so the run finds it set.
  self = &task;
  ASSERT_EQ(timer_->SetPeriodic(&task, 10), results::kOk);
  Advance(10);
  // A call that waited for its own run would never let the task end, and this check would time
  // out.
  ASSERT_TRUE(Eventually([&] { return task.ended() == 1; }));
  Settle();
  EXPECT_EQ(answer.load(), results::kFalse);
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
}

TEST_F(TimerTest, CancelOfATaskWithoutScheduleAnswersFalse) {
  TestTask& task = NewTask();
  EXPECT_EQ(timer_->Cancel(&task), results::kFalse);
  EXPECT_EQ(timer_->CancelAndWait(&task), results::kFalse);
  // Cancel and CancelAndWait each trace the line once, hence 2.
  EXPECT_EQ(Lines("zun_tim\tCancel: task not found count:0,0"), 2);
  for (result_t r :
       {timer_->Set(nullptr, 1), timer_->SetRange(nullptr, 1, 2), timer_->SetPeriodic(nullptr, 1),
        timer_->Cancel(nullptr), timer_->CancelAndWait(nullptr)}) {
    EXPECT_EQ(r, results::kInvalidArgument);
  }
}

TEST_F(TimerTest, DestroyingTheTimerDropsPendingTasks) {
  TestTask& once = NewTask();
  TestTask& periodic = NewTask();
  ASSERT_EQ(timer_->Set(&once, 1000), results::kOk);
  ASSERT_EQ(timer_->SetPeriodic(&periodic, 10), results::kOk);
  // A scheduled task carries one reference of the timer's, which the release below has to give
  // back without running the task.
  EXPECT_EQ(once.refs(), 1u);
  // The exchange leaves timer_ null, so TearDown does not release it a second time. The checks
  // that follow do not wait: the timer thread must have finished by the time Release returns.
  std::exchange(timer_, nullptr)->Release();
  EXPECT_EQ(once.refs() + periodic.refs(), 0u);
  EXPECT_EQ(once.runs() + periodic.runs(), 0);
  EXPECT_EQ(Lines("zun_tim\tTimer thread finished"), 1);
  EXPECT_EQ(Lines("zun_tim\tTimer destroyed"), 1);
}

TEST_F(TimerTest, DestroyingTheTimerWaitsForARunningTask) {
  Gate release;
  TestTask& task = NewTask([&] { release.Wait(); });
  ASSERT_EQ(timer_->Set(&task, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  std::atomic<int> ended_when_returned{-1};
  std::thread destroyer([&] {
    std::exchange(timer_, nullptr)->Release();
    ended_when_returned.store(task.ended());
  });
  // Shows that the destructor has begun while the run is still held. If the gate opened earlier,
  // the run could end by itself and the count below would prove nothing.
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tTimer::~Timer") == 1; }));
  release.Open();
  destroyer.join();
  EXPECT_EQ(ended_when_returned.load(), 1);
}

TEST_F(TimerTest, LastReleaseInsideOneOfItsOwnTasks) {
  Gate released;
  // Taken out of the fixture, because the reference is given up inside the run. The pool stays
  // with the fixture, so the worker's pool outlives the timer.
  Timer* timer = std::exchange(timer_, nullptr);
  TestTask& task = NewTask([&] {
    timer->Release();
    released.Open();
  });
  ASSERT_EQ(timer->Set(&task, 0), results::kOk);
  // The gate opens after Release has returned within the run, so a destructor that waited for that
  // run would hang the test here.
  released.Wait();
  Settle();
  EXPECT_EQ(Lines("zun_tim\tTimer destroyed"), 1);
}

TEST_F(TimerTest, TaskDestructorMayCallBackIntoTheTimer) {
  // Released by the timer under its lock; its destructor cancels another.
  class CallbackTask final : public HeapObject<CallbackTask, ITask> {
   public:
    CallbackTask(ITimer* timer, ITask* other, result_t* answer)
        : timer_(timer), other_(other), answer_(answer) {}
    ~CallbackTask() { *answer_ = timer_->Cancel(other_); }
    void Run(void*) override {}

   private:
    ITimer* timer_;
    ITask* other_;
    result_t* answer_;
  };
  result_t answer = -1;
  TestTask& other = NewTask();
  ASSERT_EQ(timer_->Set(&other, 1000), results::kOk);
  auto* callback = new CallbackTask(timer_, &other, &answer);
  ASSERT_EQ(timer_->Set(callback, 1000), results::kOk);
  callback->Release();  // the timer holds the only reference now
  // This drops the last reference, so the destructor enters Cancel again for the other task before
  // this call returns. The answer can therefore be checked at once.
  EXPECT_EQ(timer_->Cancel(callback), results::kOk);
  EXPECT_EQ(answer, results::kOk);
  EXPECT_EQ(other.refs(), 0u);
}

TEST_F(TimerTest, RefusedRunIsTracedAndTheScheduleKept) {
  // A pool with room for one task, kept busy.
  InterfacePtr<IThreadPool1> small = MakePool(PoolParams(0, 1, 0));
  locator_.pool = small.get();
  Timer* timer = MakeTimer();
  // The new timer already has the small pool; the fixture's pool goes back on the locator for
  // whatever follows.
  locator_.pool = pool_.get();
  Gate release;
  TestTask& blocker = NewTask([&] { release.Wait(); });
  ASSERT_EQ(small->AddTask(&blocker, 0), results::kOk);
  TestTask& task = NewTask();
  ASSERT_EQ(timer->SetPeriodic(&task, 10), results::kOk);
  Advance(10, timer);
  // The blocker fills the pool, so the run due at 10 ms is refused. The schedule must survive
  // that, and the run at 20 ms shows that it did.
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tCannot start timer task (") == 1; }));
  EXPECT_EQ(Lines(": err=-2147483540"), 1);  // 0x8000006c
  release.Open();
  small->WaitForAllTasks();
  Advance(10, timer);
  ASSERT_TRUE(Eventually([&] { return task.runs() == 1; }));
  // Lets the run end first, so that CancelAndWait finds nothing running and kOk is the one right
  // answer.
  small->WaitForAllTasks();
  EXPECT_EQ(timer->CancelAndWait(&task), results::kOk);
  timer->Release();
}

// Runs that fall due together reach the pool in one batch, and still run
// side by side: each waits until all of them have started. The first round
// finds no idle worker, the second finds the first round's.
TEST_F(TimerTest, RunsDueTogetherRunSideBySide) {
  constexpr int kTasks = 6;
  // Up to eight threads for six tasks, so that all six can be inside their bodies at once.
  InterfacePtr<IThreadPool1> pool = MakePool(PoolParams(0, 8, 0x1000000, 60000));
  locator_.pool = pool.get();
  Timer* timer = MakeTimer();
  locator_.pool = pool_.get();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    std::vector<TestTask*> tasks;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(&NewTask([&] {
        started.fetch_add(1);
        // Counts as met only when all six have started. Run one after another, the first would
        // wait in vain and the total would stay below six.
        if (Eventually([&] { return started.load() == kTasks; })) met.fetch_add(1);
      }));
      ASSERT_EQ(timer->Set(tasks.back(), 10), results::kOk);
    }
    Advance(10, timer);
    ASSERT_TRUE(Eventually([&] { return met.load() == kTasks; }));
    // The bodies refer to this round's counters, so they must have ended before the round's scope
    // closes.
    pool->WaitForAllTasks();
    for (TestTask* task : tasks) EXPECT_EQ(task->runs(), 1);
  }
  // Six runs in each of two rounds make 12 dispatches, so no task was handed over twice.
  EXPECT_EQ(Dispatches(), 2 * kTasks);
  timer->Release();
}

// A run the pool refuses in a batch is traced and keeps its schedule; the
// batch's other run goes on.
TEST_F(TimerTest, ARefusedRunOfABatchLeavesTheOthersRunning) {
  InterfacePtr<IThreadPool1> small = MakePool(PoolParams(0, 1, 0));  // one task at most
  locator_.pool = small.get();
  Timer* timer = MakeTimer();
  locator_.pool = pool_.get();
  Gate release;
  TestTask& first = NewTask([&] { release.Wait(); });
  TestTask& second = NewTask([&] { release.Wait(); });
  ASSERT_EQ(timer->SetPeriodic(&first, 10), results::kOk);
  ASSERT_EQ(timer->SetPeriodic(&second, 10), results::kOk);
  Advance(10, timer);
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tCannot start timer task (") == 1; }));
  // Which of the two gets the single place is not fixed, so the test reads from the run counts
  // which one was refused.
  ASSERT_TRUE(Eventually([&] { return first.runs() + second.runs() == 1; }));
  TestTask& refused = first.runs() == 0 ? first : second;
  TestTask& ran = first.runs() == 0 ? second : first;
  release.Open();
  small->WaitForAllTasks();
  // Without the other one, the pool has room for it.
  EXPECT_EQ(timer->CancelAndWait(&ran), results::kOk);
  // The gate is already open, so the task refused at 10 ms can start and end at 20 ms without
  // being held.
  Advance(10, timer);
  ASSERT_TRUE(Eventually([&] { return refused.runs() == 1; }));
  EXPECT_EQ(timer->CancelAndWait(&refused), results::kOk);
  small->WaitForAllTasks();
  timer->Release();
}

TEST_F(TimerTest, LongWaitsAreCappedAndAnEmptyScheduleWaitsWithoutLimit) {
  TestTask& task = NewTask();
  // The longest delay that 32 bits can hold, 4294967295 ms, is more than one wait may last: the
  // trace shows 1073741822, which is 2^30 - 2.
  ASSERT_EQ(timer_->Set(&task, 0xFFFFFFFF), results::kOk);
  ASSERT_TRUE(Eventually([&] { return Lines("zun_tim\tThread wait 1073741822") > 0; }));
  ASSERT_EQ(timer_->Cancel(&task), results::kOk);
  // After the capped wait, the next one has no limit.
  ASSERT_TRUE(Eventually([&] {
    // An unlimited wait may also be traced before the Set, while the schedule is still empty, so
    // only one that follows the capped wait counts.
    bool capped = false;
    for (const auto& line : locator_.tracer.lines()) {
      if (line.text == "zun_tim\tThread wait 1073741822") capped = true;
      if (capped && line.text == "zun_tim\tThread wait infinitely") return true;
    }
    return false;
  }));
}

TEST_F(TimerTest, TraceLinesNameTasksWithoutTheirAddresses) {
  TestTask& task = NewTask();
  ASSERT_EQ(timer_->SetRange(&task, 100, 500), results::kOk);
  // The number is the task's address XORed with the timer's. It stays the same for one task in one
  // timer, so lines can be matched, while neither address appears as such.
  const std::uint64_t id =
      reinterpret_cast<std::uintptr_t>(&task) ^ reinterpret_cast<std::uintptr_t>(timer_);
  EXPECT_EQ(
      Lines("zun_tim\tSetTaskImpl: (" + std::to_string(id) + ") p=100 d=500 inf=0(100,100,401)"),
      1);
  EXPECT_EQ(timer_->Cancel(&task), results::kOk);
}

// Due times count from the Set at the clock's nanoseconds: a run never starts
// before its delay has passed since the Set began, also for delays that end
// between two milliseconds of the clock.
TEST_F(TimerTest, RunsNeverStartBeforeTheirDelayOnTheProcessClock) {
  Timer* timer = nullptr;
  // No clock is passed, so this timer reads the process clock, the same one the test takes its
  // times from.
  ASSERT_EQ(CreateObject(&locator_, &timer, Timer::PoolSource::kLocator), results::kOk);
  constexpr int kTasks = 20;
  std::atomic<std::uint64_t> started[kTasks] = {};
  std::uint64_t set_at[kTasks];
  std::vector<TestTask*> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.push_back(&NewTask([&started, i] { started[i].store(platform::MonotonicNanoseconds()); }));
    // Spread over the millisecond, so that some Sets land late in one.
    std::this_thread::sleep_for(std::chrono::microseconds(137));
    // Read before the Set, so the span measured from here cannot be shorter than the one the timer
    // has to keep.
    set_at[i] = platform::MonotonicNanoseconds();
    ASSERT_EQ(timer->Set(tasks.back(), 1 + i % 3), results::kOk);
  }
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(Eventually([&] { return tasks[i]->ended() == 1; })) << i;
    // Delays go 1, 2, 3 ms in turn: task 4 has 2 ms and may not start before set_at + 2000000 ns.
    // There is no upper bound, since a busy machine may start a run late.
    EXPECT_GE(started[i].load(), set_at[i] + std::uint64_t(1 + i % 3) * 1000000) << i;
  }
  Settle();
  timer->Release();
}

// A timer of class 0x002849bc, on a pool of its own, made by its factory.
InterfacePtr<ITimer> MakeOwnPoolTimer(IServiceLocator* locator) {
  InterfacePtr<ITimer> timer;
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetTimerFactory(class_ids::kTimer, &factory), results::kOk);
  // ASSERT macros need a function that returns void, so a failure here leaves the pointer empty
  // and the callers test it.
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(locator, ITimer::kIid, timer.OutVoid()), results::kOk);
  }
  return timer;
}

// The classes through their factories, on the process clock.
TEST(TimerFactory, ClassesAndTheirPools) {
  const std::uint32_t live_before = LiveObjects::Count();
  // Declared outside the block, so its reference count can still be read after timer, manager and
  // locator are gone.
  TestTask task;
  {
    testing::ThreadServicesLocator locator;
    ThreadManager* manager = testing::StartManager(locator, 16);
    InterfacePtr<ITimer> timer = MakeOwnPoolTimer(&locator);
    ASSERT_TRUE(timer);
    InterfacePtr<IObject> base;
    EXPECT_EQ(timer->QueryInterface(0, base.OutVoid()), results::kOk);
    base.reset();
    // The timer has a pool of its own but does not give it out through QueryInterface.
    EXPECT_EQ(timer->QueryInterface(IThreadPool1::kIid, base.OutVoid()), results::kNoInterface);
    ASSERT_EQ(timer->Set(&task, 0), results::kOk);
    ASSERT_TRUE(Eventually([&] { return task.ended() == 1; }));
    timer.reset();

    // Without a ThreadPool1 on the locator the second class cannot be made.
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetTimerFactory(class_ids::kTimerOnServicePool, &factory), results::kOk);
    EXPECT_EQ(factory->CreateInstance(&locator, ITimer::kIid, timer.OutVoid()),
              results::kNoInterface);
    EXPECT_EQ(locator.CountLines("Exception during object construction: "), 1);
    EXPECT_EQ(GetTimerFactory(class_ids::kThreadPool1, &factory), results::kNotImplemented);
    // For a class it does not know the getter also clears the pointer, which still held the
    // factory from the call before.
    EXPECT_EQ(factory, nullptr);

    locator.manager = nullptr;
    manager->Release();
    EXPECT_EQ(locator.outstanding(), 0u);
  }
  EXPECT_EQ(task.refs(), 0u);
  EXPECT_EQ(LiveObjects::Count(), live_before);
}

TEST(TimerFactory, OwnPoolTimerReleasedInsideItsOwnTask) {
  const std::uint32_t live_before = LiveObjects::Count();
  testing::ThreadServicesLocator locator;
  ThreadManager* manager = testing::StartManager(locator, 16);
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetTimerFactory(class_ids::kTimer, &factory), results::kOk);
  ITimer* timer = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, ITimer::kIid, reinterpret_cast<void**>(&timer)),
            results::kOk);
  Gate released;
  TestTask task([&] {
    timer->Release();  // the timer, and with it its pool, go inside this run
    released.Open();
  });
  ASSERT_EQ(timer->Set(&task, 0), results::kOk);
  // The gate opens inside the run, so the worker may still be on its way out of the pool; that is
  // why the live count is awaited next and not read once.
  released.Wait();
  // The pool's core leaves with its worker; then only the manager is left.
  ASSERT_TRUE(Eventually([&] { return LiveObjects::Count() == live_before + 2; }));
  locator.manager = nullptr;
  manager->Release();
  EXPECT_EQ(task.refs(), 0u);
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(LiveObjects::Count(), live_before);
}

// A wait of many milliseconds sleeps in two steps and wakes a worker of the
// own pool on the way: a task Set meanwhile for an earlier time still runs
// first, neither run starts early, and nothing of the wake-ups outlives the
// timer.
TEST(TimerFactory, AnEarlierSetEndsALongWaitAndNoRunStartsEarly) {
  const std::uint32_t live_before = LiveObjects::Count();
  std::atomic<std::uint64_t> late_started{0};
  std::atomic<std::uint64_t> early_started{0};
  TestTask late([&] { late_started.store(platform::MonotonicNanoseconds()); });
  TestTask early([&] { early_started.store(platform::MonotonicNanoseconds()); });
  {
    testing::ThreadServicesLocator locator;
    ThreadManager* manager = testing::StartManager(locator, 16);
    InterfacePtr<ITimer> timer = MakeOwnPoolTimer(&locator);
    ASSERT_TRUE(timer);
    // Both start times are read before their Set, so the lower bounds checked later hold whatever
    // time the calls themselves take.
    const std::uint64_t late_set = platform::MonotonicNanoseconds();
    ASSERT_EQ(timer->Set(&late, 300), results::kOk);
    // Well inside the first of the long wait's two sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t early_set = platform::MonotonicNanoseconds();
    ASSERT_EQ(timer->Set(&early, 30), results::kOk);
    ASSERT_TRUE(Eventually([&] { return late.ended() == 1 && early.ended() == 1; }));
    EXPECT_GE(early_started.load(), early_set + 30 * 1000000ull);
    EXPECT_GE(late_started.load(), late_set + 300 * 1000000ull);
    // The early task is due about 50 ms after the start (20 slept plus 30) and the late one at
    // 300, so their order shows that the second Set cut the long wait short.
    EXPECT_LT(early_started.load(), late_started.load());
    // Released in the middle of a long wait's first sleep.
    ASSERT_EQ(timer->Set(&late, 60000), results::kOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Has to end a wait of 60 seconds at once instead of sitting it out.
    timer.reset();
    locator.manager = nullptr;
    manager->Release();
    EXPECT_EQ(locator.outstanding(), 0u);
  }
  EXPECT_EQ(late.refs(), 0u);
  EXPECT_EQ(early.refs(), 0u);
  // Still 1: the first schedule ran, and the second, for 60000 ms, was dropped with the timer.
  EXPECT_EQ(late.ended(), 1);
  EXPECT_EQ(LiveObjects::Count(), live_before);
}

}  // namespace
}  // namespace zun::services
