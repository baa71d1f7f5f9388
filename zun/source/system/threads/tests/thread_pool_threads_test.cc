/*
 * Tests both kinds of thread pool on a real thread manager: order of execution, cancelling,
 * waiting, limits, shutdown, context generators and batches. The usual setup gives a pool one
 * thread and blocks it with a gated task, so what is added next stays queued and its state can be
 * examined; opening the gate lets the pool drain. Tests of parallel work instead make tasks wait
 * for each other, which succeeds only if enough workers run together. SetUp starts the manager
 * before each test, and TearDown releases it and checks that no service, memory block or live
 * object remains.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zun/rtl/live_objects.h"
#include "zun/source/system/threads/tests/thread_test_support.h"
#include "zun/source/system/threads/thread_pool1.h"
#include "zun/source/system/threads/threads_factory.h"

namespace zun::services {
namespace {

using testing::Eventually;
using testing::Gate;
using testing::Journal;
using testing::PoolParams;
using testing::TestTask;

// A thread manager on the locator, and pools made on it.
class PoolTest : public ::testing::Test {
 protected:
  // 64 is also the ceiling for all pools of a test together, since their workers run on this
  // manager's threads.
  void SetUp() override { manager_ = testing::StartManager(locator_, 64); }
  void TearDown() override {
    locator_.manager = nullptr;
    manager_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(LiveObjects::Count(), live_before_);
  }

  InterfacePtr<IThreadPool1> MakePool1(const ThreadPoolParams& params) {
    InterfacePtr<IThreadPool1> pool;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, pool.OutVoid()),
              results::kOk);
    EXPECT_EQ(pool->Init(&params, nullptr), results::kOk);
    return pool;
  }
  InterfacePtr<IThreadPool> MakePool2(const ThreadPoolSettings& settings,
                                      IThreadContextGenerator* generator = nullptr) {
    // The manager itself serves as the factory for these pools, so they do not go through the
    // locator to be created.
    InterfacePtr<IThreadPoolFactory> factory;
    EXPECT_EQ(manager_->QueryInterface(IThreadPoolFactory::kIid, factory.OutVoid()), results::kOk);
    InterfacePtr<IThreadPool> pool;
    EXPECT_EQ(factory->CreateThreadPool(&settings, generator, pool.Out()), results::kOk);
    return pool;
  }

  const std::uint32_t live_before_ = LiveObjects::Count();
  testing::ThreadServicesLocator locator_;
  ThreadManager* manager_ = nullptr;
};

TEST_F(PoolTest, HigherPriorityFirstAndArrivalOrderAmongEquals) {
  Gate release;
  Journal journal;
  TestTask blocker([&] { release.Wait(); });
  TestTask a([&] { journal.Add(1); });
  TestTask b([&] { journal.Add(2); });
  TestTask c([&] { journal.Add(3); });
  // With one worker, tasks run strictly one after another and the journal shows the order in which
  // the queue gave them out.
  auto pool = MakePool1(PoolParams(0, 1));
  ASSERT_EQ(pool->AddTask(&blocker, 0), results::kOk);
  // The blocker has the lowest priority. Were it still queued when the others arrive, they would
  // overtake it and run before the queue is complete.
  ASSERT_TRUE(Eventually([&] { return blocker.runs() == 1; }));
  ASSERT_EQ(pool->AddTask(&a, 5), results::kOk);
  ASSERT_EQ(pool->AddTask(&b, 5), results::kOk);
  ASSERT_EQ(pool->AddTask(&c, 7), results::kOk);
  std::uint32_t state = 99;
  EXPECT_EQ(pool->GetTaskState(&a, &state), results::kOk);
  EXPECT_EQ(state, task_states::kQueued);
  EXPECT_EQ(pool->GetTaskState(&blocker, &state), results::kOk);
  EXPECT_EQ(state, task_states::kRunning);
  // Refused because the task is already queued, and the new priority is not taken over: with 9 it
  // would run before c, which has 7.
  EXPECT_EQ(pool->AddTaskIfAbsent(&a, 9), results::kFalse);
  release.Open();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  // c leads with priority 7; a and b share 5 and keep their order of arrival, which gives 3, 1, 2.
  EXPECT_EQ(journal.entries(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(pool->GetTaskState(&a, &state), results::kOk);
  EXPECT_EQ(state, task_states::kAbsent);
  pool.reset();
  // Counted after the pool is gone, so neither its queue nor its workers can still hold a task.
  EXPECT_EQ(a.refs() + b.refs() + c.refs() + blocker.refs(), 0u);
}

TEST_F(PoolTest, CancelRemovesAQueuedTaskButNotARunningOne) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask queued;
  auto pool = MakePool1(PoolParams(0, 1));
  ASSERT_EQ(pool->AddTask(&running, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return running.runs() == 1; }));
  ASSERT_EQ(pool->AddTask(&queued, 0), results::kOk);
  EXPECT_EQ(pool->CancelTask(&queued), results::kOk);
  EXPECT_EQ(queued.refs(), 0u);
  // The task is no longer in the pool, so there is nothing to cancel. A handle's Cancel differs
  // here: it answers kOk again for a cancelled task.
  EXPECT_EQ(pool->CancelTask(&queued), results::kFalse);
  EXPECT_EQ(pool->CancelTask(&running), results::kFalse);

  std::atomic<bool> waited{false};
  // This thread may start waiting before or after the gate opens. In both cases the wait must not
  // return until the task has ended, which the stored flag records right after it.
  std::thread waiter([&] {
    EXPECT_EQ(pool->WaitForTask(&running), results::kOk);
    waited.store(running.ended() == 1);
  });
  release.Open();
  waiter.join();
  EXPECT_TRUE(waited.load());
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(queued.runs(), 0);
  EXPECT_EQ(pool->WaitForTask(&queued), results::kOk);  // absent: at once
}

TEST_F(PoolTest, EveryWaiterWakesWhenTheLastTaskEnds) {
  Gate release;
  TestTask task([&] { release.Wait(); });
  auto pool = MakePool1(PoolParams(0, 2));
  ASSERT_EQ(pool->AddTask(&task, 0), results::kOk);
  // Each of the eight waiters adds the task's end count as it wakes. One that woke too early would
  // add 0 and leave the sum below 8, and one that was never woken would hang the join.
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      pool->WaitForAllTasks();
      woken.fetch_add(task.ended());
    });
    waiters.emplace_back([&] {
      pool->WaitForTask(&task);
      woken.fetch_add(task.ended());
    });
  }
  release.Open();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(woken.load(), 8);
}

TEST_F(PoolTest, TaskLimitCountsQueuedAndRunningTasks) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask queued;
  TestTask refused;
  auto pool = MakePool1(PoolParams(0, 1, /*queue=*/1));
  ThreadPoolParams params{};
  ASSERT_EQ(pool->GetParams(&params), results::kOk);
  EXPECT_EQ(params.TasksQueueMaxLen, 2u);  // queue plus maximum threads
  // No need to wait for the start here: the limit of 1 queued + 1 thread = 2 counts a task whether
  // or not a worker has taken it yet.
  ASSERT_EQ(pool->AddTask(&running, 0), results::kOk);
  ASSERT_EQ(pool->AddTask(&queued, 0), results::kOk);
  EXPECT_EQ(pool->AddTask(&refused, 0), results::kInsufficientResources);
  EXPECT_EQ(refused.refs(), 0u);
  release.Open();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(queued.runs(), 1);
  // The task that was refused before is accepted once there is room, so the refusal left no entry
  // for it in the pool.
  EXPECT_EQ(pool->AddTask(&refused, 0), results::kOk);
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
}

TEST_F(PoolTest, ThrowingTaskIsTracedAndThePoolGoesOn) {
  // Throws an int, so a handler for std::exception alone would not catch it.
  TestTask thrower([] { throw 42; });
  TestTask after;
  auto pool = MakePool1(PoolParams(0, 1));
  ASSERT_EQ(pool->AddTask(&thrower, 0), results::kOk);
  // Queued behind the thrower on the only worker the pool may have, so it runs only if the pool
  // carries on after the exception.
  ASSERT_EQ(pool->AddTask(&after, 0), results::kOk);
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(after.ended(), 1);
  EXPECT_EQ(locator_.CountLines("ThreadPool1\tThreadProcedure caught an exception from the "
                                "runnable task"),
            1);
}

TEST_F(PoolTest, StateChecksAndParameterChecks) {
  InterfacePtr<IThreadPool1> pool;
  ASSERT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, pool.OutVoid()),
            results::kOk);
  TestTask task;
  EXPECT_EQ(pool->AddTask(&task, 0), results::kNotInitialized);
  EXPECT_EQ(pool->WaitForAllTasks(), results::kNotInitialized);
  // Parameters can be read before Init and then show the defaults.
  ThreadPoolParams params{};
  ASSERT_EQ(pool->GetParams(&params), results::kOk);
  EXPECT_EQ(params.MinimumThreads, 0u);
  EXPECT_EQ(params.MaximumThreads, 8u);
  EXPECT_EQ(params.TasksQueueMaxLen, 0x1000000u);

  struct Case {
    const char* what;
    ThreadPoolParams params;
  };
  ThreadPoolParams terminating = PoolParams(0, 1);
  terminating.AllowTerminating = true;
  const Case refused[] = {
      {"terminating", terminating},
      {"maximum below minimum", PoolParams(3, 2)},
      {"maximum 0", PoolParams(0, 0)},
      {"maximum too large", PoolParams(0, 0x1000001)},
      {"queue too long", PoolParams(0, 1, 0x1000001)},
  };
  // The conversion is tested on its own because a pool accepts only one Init, which would need a
  // new pool for each case.
  for (const Case& c : refused) {
    PoolLimits limits;
    EXPECT_EQ(ThreadPool1::LimitsFromParams(c.params, &limits), results::kInvalidArgument)
        << c.what;
  }
  PoolLimits limits;
  // 0xFFFFFFFF is accepted as a queue length although 0x1000001 is not. The limit stays at
  // 0x1000000 rather than adding the 4 threads, a sum that would wrap to 3 in 32 bits.
  EXPECT_EQ(ThreadPool1::LimitsFromParams(PoolParams(0, 4, 0xFFFFFFFF), &limits), results::kOk);
  EXPECT_EQ(limits.task_limit, 0x1000000u);

  EXPECT_EQ(pool->Init(&terminating, nullptr), results::kInvalidArgument);
  // A failed Init uses up the pool's one attempt, whereas the thread manager may be initialized
  // again after a failure.
  EXPECT_EQ(pool->Init(nullptr, nullptr), results::kInvalidState);  // once, even failed

  InterfacePtr<IThreadPool1> good;
  ASSERT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, good.OutVoid()),
            results::kOk);
  InterfacePtr<IThreadPool1Construct> construct;
  // A second interface of the same pool: Init through it counts as the pool's one Init, so the
  // longer form is refused afterwards.
  ASSERT_EQ(good.As(construct), results::kOk);
  ThreadPoolParams four = PoolParams(1, 4, 10, 60000);
  four.DefaultThreadPriority = 3;
  EXPECT_EQ(construct->Init(&four), results::kOk);
  EXPECT_EQ(good->Init(&four, nullptr), results::kInvalidState);
  EXPECT_EQ(good->SetParams(&terminating), results::kInvalidArgument);
  EXPECT_EQ(good->SetParams(nullptr), results::kInvalidArgument);
  // Read after two refused SetParams calls, so the values also show that a refusal changes
  // nothing.
  ASSERT_EQ(good->GetParams(&params), results::kOk);
  EXPECT_EQ(params.MinimumThreads, 1u);
  EXPECT_EQ(params.MaximumThreads, 4u);
  EXPECT_EQ(params.DefaultThreadPriority, 3u);
  // The queue of 10 plus the 4 threads.
  EXPECT_EQ(params.TasksQueueMaxLen, 14u);
  EXPECT_EQ(params.MaxIdleTimeout, 60000u);
  EXPECT_EQ(good->AddTask(nullptr, 0), results::kInvalidArgument);
  EXPECT_EQ(good->AddTask(&task, 0), results::kOk);
  EXPECT_EQ(good->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(task.ended(), 1);
}

TEST_F(PoolTest, WorkersRunOnManagerThreadsAndGiveThemBack) {
  // A manager of one thread: the pool's worker and the manager's own tasks
  // take turns on it.
  locator_.manager = nullptr;
  // Replaces the manager of 64 threads from SetUp; the new one is stored in the same member, so
  // TearDown releases it as usual.
  manager_->Release();
  manager_ = testing::StartManager(locator_, 1);
  auto pool = MakePool1(PoolParams(0, 4));  // no minimum, no idle wait
  Gate release;
  TestTask blocker([&] { release.Wait(); });
  TestTask pooled;
  ASSERT_EQ(manager_->RunTask(&blocker), results::kOk);
  ASSERT_TRUE(Eventually([&] { return blocker.runs() == 1; }));
  // No thread can be had for a worker: the task is taken back.
  EXPECT_EQ(pool->AddTask(&pooled, 0), results::kInsufficientResources);
  EXPECT_EQ(pooled.refs(), 0u);
  release.Open();

  // Accepted once the manager's only thread is idle again after the blocker.
  ASSERT_TRUE(Eventually([&] { return pool->AddTask(&pooled, 0) == results::kOk; }));
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(pooled.thread_id(), blocker.thread_id());
  // The worker left as the queue ran empty; the thread is the manager's again.
  TestTask direct;
  // Succeeds only if the pool's worker has left. A worker that stayed to wait for more tasks would
  // hold the single thread.
  ASSERT_TRUE(Eventually([&] { return manager_->RunTask(&direct) == results::kOk; }));
  ASSERT_TRUE(Eventually([&] { return direct.ended() == 1; }));
  EXPECT_EQ(direct.thread_id(), blocker.thread_id());
  // Polled because the manager may drop its reference to a task slightly after the task has
  // counted its end.
  ASSERT_TRUE(Eventually([&] { return direct.refs() + blocker.refs() == 0; }));
}

TEST_F(PoolTest, PoolWithoutAThreadManagerFailsToInit) {
  // Only hides the manager from the lookup; the fixture still holds it, and TearDown releases it.
  locator_.manager = nullptr;
  InterfacePtr<IThreadPool1> pool;
  ASSERT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, pool.OutVoid()),
            results::kOk);
  EXPECT_EQ(pool->Init(nullptr, nullptr), results::kNoInterface);
  TestTask task;
  EXPECT_EQ(pool->AddTask(&task, 0), results::kNotInitialized);
  locator_.manager = manager_;
}

TEST_F(PoolTest, ShutdownWaitsForRunningTasksAndRefusesNewOnes) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask probe;
  auto pool = MakePool1(PoolParams(2, 4));
  ASSERT_EQ(pool->AddTask(&running, 0), results::kOk);
  ASSERT_TRUE(Eventually([&] { return running.runs() == 1; }));
  InterfacePtr<IShutdown> shutdown;
  ASSERT_EQ(pool.As(shutdown), results::kOk);
  std::atomic<bool> ended_first{false};
  std::thread stopper([&] {
    shutdown->Shutdown();
    ended_first.store(running.ended() == 1);
  });
  // The stopper waits in Shutdown until the running task has ended.
  ASSERT_TRUE(Eventually([&] { return pool->AddTask(&probe, 0) == results::kInvalidState; }));
  release.Open();
  stopper.join();
  EXPECT_TRUE(ended_first.load());
}

TEST_F(PoolTest, WaitingFromInsideItsOwnTaskDoesNotWaitForItself) {
  auto pool = MakePool1(PoolParams(0, 2));
  // Starts at -1, so a wait that never took place cannot pass for an answer.
  std::atomic<result_t> own_wait{-1};
  std::atomic<result_t> all_wait{-1};
  TestTask* self = nullptr;
  TestTask task([&] {
    // Waiting for the very task that is running could never end, so it is refused. The wait for
    // all tasks leaves the caller's own task out instead and succeeds.
    own_wait.store(pool->WaitForTask(self));
    all_wait.store(pool->WaitForAllTasks());
  });
  // Set before AddTask, because a worker may start the task at once and read the pointer.
  self = &task;
  ASSERT_EQ(pool->AddTask(&task, 0), results::kOk);
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(own_wait.load(), results::kInvalidState);
  EXPECT_EQ(all_wait.load(), results::kOk);
}

TEST_F(PoolTest, ReleasedInsideItsOwnTask) {
  auto pool = MakePool1(PoolParams(0, 2));
  // Gives up the smart pointer without releasing, so that the task's own Release is the last one.
  IThreadPool1* raw = pool.Detach();
  Gate released;
  TestTask task([&] {
    raw->Release();
    released.Open();
  });
  ASSERT_EQ(raw->AddTask(&task, 0), results::kOk);
  // The gate opens after Release has returned, so a pool that waited there for its own running
  // task would never get this far.
  released.Wait();
  // The core goes with the worker that ran the last reference out.
  ASSERT_TRUE(Eventually([&] { return task.refs() == 0; }));
  // Left: the manager and its core.
  ASSERT_TRUE(Eventually([&] { return LiveObjects::Count() == live_before_ + 2; }));
}

TEST_F(PoolTest, DefaultContextGeneratorAndFailingOnes) {
  // Mode 0 hands out the generator itself as context, mode 1 fails through its answer and mode 2
  // throws.
  struct Generator final : IThreadContextGenerator {
    result_t CreateContext(void** context) override {
      if (mode == 1) return results::kUnexpected;
      if (mode == 2) throw std::runtime_error("no context");
      *context = this;
      return results::kOk;
    }
    void DestroyContext(void* context) override {
      if (context == this) destroyed.fetch_add(1);
    }
    int mode = 0;
    std::atomic<int> destroyed{0};
  };
  Generator good;
  TestTask task;
  {
    auto pool = MakePool2(ThreadPoolSettings{0, 1, 10, 0, false}, &good);
    ASSERT_EQ(pool->AddTask(&task, nullptr), results::kOk);
    EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
    EXPECT_EQ(task.context(), &good);
  }
  EXPECT_EQ(good.destroyed.load(), 1);

  for (int mode : {1, 2}) {
    Generator failing;
    failing.mode = mode;
    TestTask never;
    InterfacePtr<ITaskHandle> handle;
    // The tracer keeps the lines of the whole test, so the second mode has to skip those of the
    // first.
    const int lines_before = static_cast<int>(locator_.tracer.lines().size());
    auto pool = MakePool2(ThreadPoolSettings{0, 1, 10, 0, false}, &failing);
    ASSERT_EQ(pool->AddTask(&never, handle.Out()), results::kOk);
    // No worker can serve the pool: the task is cancelled, not left waiting.
    EXPECT_EQ(handle->Wait(), results::kOk);
    EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
    EXPECT_EQ(never.runs(), 0);
    int errors = 0;
    auto lines = locator_.tracer.lines();
    for (std::size_t i = lines_before; i < lines.size(); ++i)
      errors += lines[i].level == trace_level::kError;
    // A failing answer leaves one error line; a thrown exception leaves two.
    EXPECT_EQ(errors, mode == 1 ? 1 : 2) << "mode " << mode;
  }
}

TEST_F(PoolTest, Pool2HandlesWaitTimeOutAndCancel) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask queued;
  auto pool = MakePool2(ThreadPoolSettings{0, 1, 10, 0, false});
  InterfacePtr<ITaskHandle> running_handle;
  InterfacePtr<ITaskHandle> queued_handle;
  ASSERT_EQ(pool->AddTask(&running, running_handle.Out()), results::kOk);
  // From here on the only worker is taken, so the next task is certain to stay queued and can be
  // cancelled.
  ASSERT_TRUE(Eventually([&] { return running.runs() == 1; }));
  ASSERT_EQ(pool->AddTask(&queued, queued_handle.Out()), results::kOk);

  // Running out of time affects only the waiter; the task goes on and the same handle is waited on
  // again below.
  EXPECT_EQ(running_handle->Wait(1), results::kTimeout);
  EXPECT_EQ(running_handle->Cancel(), results::kInvalidState);
  EXPECT_EQ(queued_handle->Cancel(), results::kOk);
  // Repeating a cancel is a success, because the task is in the cancelled state already.
  EXPECT_EQ(queued_handle->Cancel(), results::kOk);
  EXPECT_EQ(queued_handle->Wait(), results::kOk);
  EXPECT_EQ(queued.refs(), 0u);

  InterfacePtr<IObject> other;
  EXPECT_EQ(queued_handle->QueryInterface(0, other.OutVoid()), results::kNoInterface);
  InterfacePtr<ITaskHandle> same;
  EXPECT_EQ(queued_handle->QueryInterface(ITaskHandle::kIid, same.OutVoid()), results::kOk);
  EXPECT_EQ(queued_handle->QueryInterface(ITaskHandle::kIid, nullptr), results::kInvalidArgument);

  release.Open();
  EXPECT_EQ(running_handle->Wait(), results::kOk);
  // With the task done, a zero timeout finds the final state and answers kOk without sleeping.
  EXPECT_EQ(running_handle->Wait(0), results::kOk);
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(queued.runs(), 0);
}

TEST_F(PoolTest, Pool2CancelAllTasksDropsTheQueueWithoutWaiting) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask queued;
  auto pool = MakePool2(ThreadPoolSettings{0, 1, 10, 0, false});
  ASSERT_EQ(pool->AddTask(&running, nullptr), results::kOk);
  ASSERT_TRUE(Eventually([&] { return running.runs() == 1; }));
  InterfacePtr<ITaskHandle> handle;
  ASSERT_EQ(pool->AddTask(&queued, handle.Out()), results::kOk);
  EXPECT_EQ(pool->CancelAllTasks(), results::kOk);  // returns while one still runs
  // Cancelled is a final state too, so this returns although the task never ran.
  EXPECT_EQ(handle->Wait(), results::kOk);
  // The gate is still closed, which shows that CancelAllTasks did not wait for the running task.
  EXPECT_EQ(running.ended(), 0);
  release.Open();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(queued.runs(), 0);
}

TEST_F(PoolTest, Pool2StartsItsMinimumAtCreation) {
  // 64 manager threads; a pool that needs more fails to start them.
  InterfacePtr<IThreadPoolFactory> factory;
  ASSERT_EQ(manager_->QueryInterface(IThreadPoolFactory::kIid, factory.OutVoid()), results::kOk);
  InterfacePtr<IThreadPool> pool;
  // One worker more than the manager's 64 threads can carry, so creation fails after the settings
  // themselves were accepted.
  const ThreadPoolSettings too_many{65, 65, 0, 0, false};
  EXPECT_EQ(factory->CreateThreadPool(&too_many, nullptr, pool.Out()),
            results::kInsufficientResources);
  const ThreadPoolSettings bad{2, 1, 0, 0, false};
  EXPECT_EQ(factory->CreateThreadPool(&bad, nullptr, pool.Out()), results::kInvalidArgument);
  EXPECT_EQ(factory->CreateThreadPool(nullptr, nullptr, pool.Out()), results::kInvalidArgument);

  const ThreadPoolSettings four{4, 4, 0, 0, false};
  // Made without a retry right after the failure, so the failed pool must already have given back
  // enough threads for these four.
  ASSERT_EQ(factory->CreateThreadPool(&four, nullptr, pool.Out()), results::kOk);
  Gate release;
  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<TestTask>> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.push_back(std::make_unique<TestTask>([&] {
      arrived.fetch_add(1);
      release.Wait();
    }));
    ASSERT_EQ(pool->AddTask(tasks.back().get(), nullptr), results::kOk);
  }
  // Four tasks inside Run together need four workers, since none can leave before the gate opens.
  ASSERT_TRUE(Eventually([&] { return arrived.load() == 4; }));
  release.Open();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  // The pool is declared before the tasks and would be destroyed after them; the reset lets it go
  // while they still exist.
  pool.reset();
}

// A batch of tasks that each wait until all of them have started: it can
// only end when they run side by side, both when workers are started for it
// and when idle workers take it (one wake-up, spread by the woken ones).
TEST_F(PoolTest, BatchRunsItsTasksSideBySide) {
  constexpr int kTasks = 6;
  // Room for 8 workers with 6 tasks, and a long idle timeout so that the workers of the first
  // round are still there for the second.
  auto pool = MakePool1(PoolParams(0, 8, 0x1000000, /*idle_timeout=*/60000));
  // The first round starts the workers; the second finds them idle.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    std::vector<std::unique_ptr<TestTask>> tasks;
    std::vector<ITask*> raw;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(std::make_unique<TestTask>([&] {
        started.fetch_add(1);
        // If too few tasks run together the polling gives up, so the test reports a low count
        // instead of hanging.
        if (Eventually([&] { return started.load() == kTasks; })) met.fetch_add(1);
      }));
      raw.push_back(tasks.back().get());
    }
    // Filled with -1, so an answer that the batch call left out would show up in the comparison.
    std::vector<result_t> answers(kTasks, -1);
    AddTasksToPool(pool.get(), raw.data(), raw.size(), 0, answers.data());
    EXPECT_EQ(answers, std::vector<result_t>(kTasks, results::kOk));
    EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
    EXPECT_EQ(met.load(), kTasks);
    for (auto& task : tasks) EXPECT_EQ(task->runs(), 1);
  }
  pool.reset();
}

// Each task of a batch gets the answer AddTask would give it alone.
TEST_F(PoolTest, BatchAnswersEachTaskAsAddTaskWould) {
  Gate release;
  TestTask running([&] { release.Wait(); });
  TestTask queued;
  TestTask refused;
  auto pool = MakePool1(PoolParams(0, 1, /*queue=*/1));  // two tasks at most
  // The null in the middle fails alone and takes no place: the tasks before and after it fill the
  // limit of two, and the last one is refused.
  ITask* batch[] = {&running, nullptr, &queued, &refused};
  result_t answers[4] = {-1, -1, -1, -1};
  AddTasksToPool(pool.get(), batch, 4, 0, answers);
  EXPECT_EQ(answers[0], results::kOk);
  EXPECT_EQ(answers[1], results::kInvalidArgument);
  EXPECT_EQ(answers[2], results::kOk);
  EXPECT_EQ(answers[3], results::kInsufficientResources);
  EXPECT_EQ(refused.refs(), 0u);
  release.Open();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  EXPECT_EQ(running.runs() + queued.runs() + refused.runs(), 2);

  InterfacePtr<IShutdown> shutdown;
  ASSERT_EQ(pool.As(shutdown), results::kOk);
  shutdown->Shutdown();
  // The task from the first batch is reused after the shutdown; the refusal must leave it without
  // a reference.
  AddTasksToPool(pool.get(), batch, 1, 0, answers);
  EXPECT_EQ(answers[0], results::kInvalidState);
  EXPECT_EQ(running.refs(), 0u);

  // A pool that never had Init, to show that a batch reports this state through the answers as
  // well.
  InterfacePtr<IThreadPool1> idle;
  ASSERT_EQ(CreateInstance<ThreadPool1>(&locator_, IThreadPool1::kIid, idle.OutVoid()),
            results::kOk);
  AddTasksToPool(idle.get(), batch, 1, 0, answers);
  EXPECT_EQ(answers[0], results::kNotInitialized);
}

TEST_F(PoolTest, ManyProducersEveryTaskRunsOnce) {
  auto pool = MakePool1(PoolParams(0, 8, 0x1000000, 50));
  std::atomic<int> total{0};
  std::vector<std::unique_ptr<TestTask>> tasks;
  for (int i = 0; i < 64; ++i)
    tasks.push_back(std::make_unique<TestTask>([&] { total.fetch_add(1); }));
  std::vector<std::thread> producers;
  for (int p = 0; p < 8; ++p) {
    producers.emplace_back([&, p] {
      for (int round = 0; round < 25; ++round) {
        // Each producer has eight tasks of its own, for example 16 to 23 for p = 2, so no two
        // threads ever add the same task.
        for (int i = p * 8; i < p * 8 + 8; ++i) {
          // kFalse means that the task from the previous round is still in the pool, so the
          // producer yields and tries again. Any other refusal ends the loop without a run and
          // would make the total too small.
          while (pool->AddTaskIfAbsent(tasks[i].get(), i % 3) == results::kFalse) {
            std::this_thread::yield();
          }
        }
      }
    });
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(pool->WaitForAllTasks(), results::kOk);
  // 64 tasks in 25 rounds make 1600 runs; a lost or doubled run would change the sum.
  EXPECT_EQ(total.load(), 64 * 25);
  // Done here because the tasks are declared later and would otherwise be destroyed before the
  // pool.
  pool.reset();
}

}  // namespace
}  // namespace zun::services
