/*
 * Runs a real thread manager with small thread limits and checks when it accepts tasks, reuses
 * threads, reserves them for a provider and lets them end. Tasks are held inside their Run by a
 * gate, which keeps threads busy for as long as a test needs, and Eventually polls for what other
 * threads bring about a little later. Most tests end with Stop, after which TearDown expects no
 * services, memory blocks or live objects to be left over. The last two tests cover the class
 * factories and the interfaces a manager answers.
 */
#include "zun/source/system/threads/thread_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "zun/rtl/live_objects.h"
#include "zun/source/system/threads/tests/thread_test_support.h"
#include "zun/source/system/threads/threads_factory.h"

namespace zun::services {
namespace {

using testing::Eventually;
using testing::Gate;
using testing::TestTask;

// TearDown compares against the counts from before the test, so a test has to give up its manager
// and everything made from it before it returns.
class ThreadManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(LiveObjects::Count(), live_before_);
  }
  // Releases the manager: Shutdown runs and every thread is joined.
  void Stop(ThreadManager*& manager) {
    // Cleared first, so the locator does not keep a pointer to a manager that may be gone after
    // the release.
    locator_.manager = nullptr;
    manager->Release();
    manager = nullptr;
  }

  // Read before the locator and any manager of the test exist, which makes it the baseline for
  // TearDown.
  const std::uint32_t live_before_ = LiveObjects::Count();
  testing::ThreadServicesLocator locator_;
};

TEST_F(ThreadManagerTest, MaximumOneRefusesASecondTaskAndReusesItsThread) {
  Gate release;
  TestTask first([&] { release.Wait(); });
  TestTask second;
  TestTask third;
  ThreadManager* manager = testing::StartManager(locator_, 1);

  ASSERT_EQ(manager->RunTask(&first), results::kOk);
  // The only thread is now held inside the first task, so the refusal below cannot depend on
  // timing.
  ASSERT_TRUE(Eventually([&] { return first.runs() == 1; }));
  EXPECT_EQ(manager->RunTask(&second), results::kInsufficientResources);
  release.Open();
  // The worker becomes idle once it has handed the first task back.
  ASSERT_TRUE(Eventually([&] { return manager->RunTask(&third) == results::kOk; }));
  ASSERT_TRUE(Eventually([&] { return third.ended() == 1; }));
  EXPECT_EQ(third.thread_id(), first.thread_id());
  EXPECT_EQ(second.runs(), 0);
  Stop(manager);
  // The refused task is included: a refusal must not keep a reference either.
  EXPECT_EQ(first.refs() + second.refs() + third.refs(), 0u);
}

TEST_F(ThreadManagerTest, InitChecksItsSettingsAndRunsOnce) {
  ThreadManager* manager = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &manager), results::kOk);
  TestTask task;
  EXPECT_EQ(manager->RunTask(&task), results::kNotInitialized);
  EXPECT_EQ(manager->Init(nullptr), results::kInvalidArgument);
  // One above the highest accepted count, 0x1000000. This failure and the null one before it do
  // not use up the manager, so the valid Init afterwards succeeds; only then is another one
  // refused.
  const ThreadManagerSettings too_many{0x1000001, 0};
  EXPECT_EQ(manager->Init(&too_many), results::kInsufficientResources);
  const ThreadManagerSettings settings{0x1000000, 0};
  EXPECT_EQ(manager->Init(&settings), results::kOk);
  EXPECT_EQ(manager->Init(&settings), results::kInvalidState);
  EXPECT_EQ(manager->RunTask(nullptr), results::kInvalidArgument);
  manager->Release();
}

TEST_F(ThreadManagerTest, AfterShutdownNoThreadRemainsAndRunTaskIsRefused) {
  ThreadManager* manager = testing::StartManager(locator_, 16);
  Gate release;
  std::atomic<int> running{0};
  std::vector<std::unique_ptr<TestTask>> tasks;
  for (int i = 0; i < 6; ++i) {
    tasks.push_back(std::make_unique<TestTask>([&] {
      running.fetch_add(1);
      release.Wait();
    }));
    ASSERT_EQ(manager->RunTask(tasks.back().get()), results::kOk);
  }
  // No queue: six tasks at once are six threads.
  ASSERT_TRUE(Eventually([&] { return running.load() == 6; }));
  std::set<std::uint32_t> ids;
  for (const auto& task : tasks) ids.insert(task->thread_id());
  EXPECT_EQ(ids.size(), 6u);
  // Shows that the ids are visible while the threads live; without this the later check that they
  // are gone could pass for the wrong reason.
  for (std::uint32_t id : ids) EXPECT_TRUE(testing::ThreadListed(id));
  release.Open();

  EXPECT_EQ(manager->Shutdown(), results::kOk);
  // Checked without polling, because Shutdown may return only after every accepted task has ended.
  for (const auto& task : tasks) EXPECT_EQ(task->ended(), 1);
  // Every thread is joined; the kernel drops a joined thread from its list
  // a moment after the join has returned.
  for (std::uint32_t id : ids) EXPECT_TRUE(Eventually([&] { return !testing::ThreadListed(id); }));
  TestTask late;
  EXPECT_EQ(manager->RunTask(&late), results::kInvalidState);
  EXPECT_EQ(late.refs(), 0u);
  // The manager is released after an explicit Shutdown, so the release has to cope with one that
  // is already shut down.
  Stop(manager);
}

TEST_F(ThreadManagerTest, IdleThreadsEndAfterTheirTimeOut) {
  ThreadManager* manager = testing::StartManager(locator_, 4, /*idle_timeout=*/1);
  TestTask task;
  ASSERT_EQ(manager->RunTask(&task), results::kOk);
  ASSERT_TRUE(Eventually([&] { return task.ended() == 1; }));
  // The retired thread waits in the last-ended slot to be joined, but it
  // has ended: the kernel no longer lists it.
  EXPECT_TRUE(Eventually([&] { return !testing::ThreadListed(task.thread_id()); }));
  Stop(manager);
}

TEST_F(ThreadManagerTest, ThrowingTaskIsTracedAndTheWorkerGoesOn) {
  ThreadManager* manager = testing::StartManager(locator_, 1);
  TestTask thrower([] { throw std::runtime_error("task failure"); });
  TestTask next;
  ASSERT_EQ(manager->RunTask(&thrower), results::kOk);
  // Refused until the worker has dealt with the exception and is idle again, hence the retry. The
  // equal thread ids below show that the same thread survived.
  ASSERT_TRUE(Eventually([&] { return manager->RunTask(&next) == results::kOk; }));
  ASSERT_TRUE(Eventually([&] { return next.ended() == 1; }));
  EXPECT_EQ(next.thread_id(), thrower.thread_id());
  Stop(manager);
  // Looked for after Stop, when the workers are joined and their lines are complete.
  bool traced = false;
  for (const auto& line : locator_.tracer.lines()) {
    if (line.text == "ThreadManager\tThreadProcedure caught an exception from the runnable task")
      traced = line.level == trace_level::kError;
  }
  EXPECT_TRUE(traced);
}

TEST_F(ThreadManagerTest, ProviderReservesItsThreads) {
  ThreadManager* manager = testing::StartManager(locator_, 5);
  InterfacePtr<IThreadProvider> provider;
  ASSERT_EQ(manager->CreateThreadProvider(3, false, provider.Out()), results::kOk);

  // Three of the five threads are the provider's: two more tasks fit.
  Gate release;
  TestTask a([&] { release.Wait(); });
  TestTask b([&] { release.Wait(); });
  TestTask refused;
  EXPECT_EQ(manager->RunTask(&a), results::kOk);
  EXPECT_EQ(manager->RunTask(&b), results::kOk);
  // 3 reserved + 2 running = 5, the manager's maximum.
  EXPECT_EQ(manager->RunTask(&refused), results::kInsufficientResources);

  // The reserved workers run the provider's tasks side by side.
  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<TestTask>> tasks;
  for (int i = 0; i < 3; ++i) {
    tasks.push_back(std::make_unique<TestTask>([&] {
      arrived.fetch_add(1);
      release.Wait();
    }));
    ASSERT_EQ(provider->RunTask(tasks.back().get()), results::kOk);
  }
  // Reaching 3 needs three threads at once, since each task stays in Run until the gate opens.
  ASSERT_TRUE(Eventually([&] { return arrived.load() == 3; }));
  release.Open();

  InterfacePtr<IShutdown> shutdown;
  ASSERT_EQ(provider.As(shutdown), results::kOk);
  EXPECT_EQ(shutdown->Shutdown(), results::kOk);
  for (const auto& task : tasks) EXPECT_EQ(task->ended(), 1);
  TestTask late;
  EXPECT_EQ(provider->RunTask(&late), results::kInvalidState);
  // The provider is already shut down, yet null still answers kInvalidArgument: the argument is
  // checked before the state.
  EXPECT_EQ(provider->RunTask(nullptr), results::kInvalidArgument);
  // Both references to the provider go before Stop, so it does not outlive the manager in this
  // test.
  shutdown.reset();
  provider.reset();
  Stop(manager);
  EXPECT_EQ(a.ended() + b.ended(), 2);
}

TEST_F(ThreadManagerTest, ProviderThatCannotReserveItsThreadsIsRefused) {
  ThreadManager* manager = testing::StartManager(locator_, 2);
  InterfacePtr<IThreadProvider> provider;
  // Three threads are asked of a manager that has two, so the reservation fails partway or at once
  // and must leave nothing behind.
  EXPECT_EQ(manager->CreateThreadProvider(3, false, provider.Out()),
            results::kInsufficientResources);
  EXPECT_FALSE(provider);
  EXPECT_EQ(manager->CreateThreadProvider(0x1000001, false, provider.Out()),
            results::kInsufficientResources);
  EXPECT_EQ(manager->CreateThreadProvider(1, false, nullptr), results::kInvalidArgument);
  // The half-made provider gave its threads back.
  TestTask task;
  // Polled because a thread given back need not be idle at once; if the failed provider had kept
  // both, this would never succeed.
  ASSERT_TRUE(Eventually([&] { return manager->RunTask(&task) == results::kOk; }));
  ASSERT_TRUE(Eventually([&] { return task.ended() == 1; }));
  Stop(manager);
}

TEST_F(ThreadManagerTest, ProviderWorkersBeyondTheReservationLeave) {
  ThreadManager* manager = testing::StartManager(locator_, 8);
  InterfacePtr<IThreadProvider> provider;
  // Only one thread is reserved, so four tasks at once make the provider take three more from the
  // manager.
  ASSERT_EQ(manager->CreateThreadProvider(1, false, provider.Out()), results::kOk);
  Gate release;
  std::vector<std::unique_ptr<TestTask>> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.push_back(std::make_unique<TestTask>([&] { release.Wait(); }));
    ASSERT_EQ(provider->RunTask(tasks.back().get()), results::kOk);
  }
  // All four have to be running before the gate opens; otherwise the reserved worker could take
  // them one after another and no extra worker would be needed.
  ASSERT_TRUE(Eventually([&] {
    int runs = 0;
    for (const auto& t : tasks) runs += t->runs();
    return runs == 4;
  }));
  release.Open();
  // Three extra workers leave; with the reserved one the manager has room
  // for seven more tasks again.
  std::vector<std::unique_ptr<TestTask>> blockers;
  Gate second_release;
  // Each poll adds at most one blocker, and those accepted stay in the vector between polls. The
  // manager has 8 threads and 1 stays reserved, so 7 fit; a single extra worker that failed to
  // leave would keep the count at 6.
  ASSERT_TRUE(Eventually([&] {
    auto task = std::make_unique<TestTask>([&] { second_release.Wait(); });
    if (manager->RunTask(task.get()) != results::kOk) return false;
    blockers.push_back(std::move(task));
    return blockers.size() == 7;
  }));
  second_release.Open();
  provider.reset();
  Stop(manager);
}

TEST_F(ThreadManagerTest, ReleasedFromOneOfItsOwnThreads) {
  ThreadManager* manager = testing::StartManager(locator_, 2);
  // The task drops the reference itself, so this test does the first half of Stop here and leaves
  // out the second.
  locator_.manager = nullptr;
  Gate done;
  TestTask last_release([&] {
    manager->Release();
    done.Open();
  });
  ASSERT_EQ(manager->RunTask(&last_release), results::kOk);
  // Opens only once Release has returned on the manager's own thread, so a release that tried to
  // join that thread would hang here.
  done.Wait();
  // The thread ends after the core it ran; nothing waits for itself.
  ASSERT_TRUE(Eventually([&] { return LiveObjects::Count() == live_before_; }));
  ASSERT_TRUE(Eventually([&] { return last_release.refs() == 0; }));
  // That thread detached itself as it ended.
  ASSERT_TRUE(Eventually([&] { return !testing::ThreadListed(last_release.thread_id()); }));
}

TEST(ThreadsFactory, ServesItsClassesOnly) {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetThreadsFactory(class_ids::kThreadManager, &factory), results::kOk);
  ASSERT_NE(factory, nullptr);
  IObjectFactory* again = nullptr;
  EXPECT_EQ(GetThreadsFactory(class_ids::kThreadManager, &again), results::kOk);
  EXPECT_EQ(again, factory);
  EXPECT_EQ(GetThreadsFactory(class_ids::kThreadPool1, &factory), results::kOk);
  EXPECT_NE(factory, again);
  // The pointer still holds the pool's factory from the call above, so the null below shows that a
  // refusal clears it.
  EXPECT_EQ(GetThreadsFactory(0x002849bc, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
}

TEST(ThreadsFactory, ManagerAnswersItsInterfaces) {
  testing::ThreadServicesLocator locator;
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetThreadsFactory(class_ids::kThreadManager, &factory), results::kOk);
  InterfacePtr<IThreadManagerConstruct> construct;
  ASSERT_EQ(factory->CreateInstance(&locator, IThreadManagerConstruct::kIid, construct.OutVoid()),
            results::kOk);
  // Interface id 0 is answered too, unlike on a task handle, which refuses it.
  for (iid_t iid : {iid_t{0}, IThreadManager::kIid, IThreadProvider::kIid, IThreadPoolFactory::kIid,
                    IShutdown::kIid}) {
    InterfacePtr<IObject> found;
    EXPECT_EQ(construct->QueryInterface(iid, found.OutVoid()), results::kOk) << std::hex << iid;
  }
  InterfacePtr<IObject> none;
  EXPECT_EQ(construct->QueryInterface(IThreadPool1::kIid, none.OutVoid()), results::kNoInterface);
  // Starts as a non-null pointer so that the check below can tell a cleared result from an
  // untouched one.
  void* out = &locator;
  EXPECT_EQ(factory->CreateInstance(&locator, 0x12345, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  construct.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::services
