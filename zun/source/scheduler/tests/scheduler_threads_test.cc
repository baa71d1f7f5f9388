// The scheduler on real threads: the root's timer, the scheduler's own pool,
// callers on several threads, and the front's shutdown guard.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zun/source/scheduler/tests/scheduler_testing.h"
#include "zun/system/shutdown.h"

namespace zun::scheduler {
namespace {

using namespace std::chrono_literals;
using testing::Face;
using testing::FixedTimeSource;
using testing::Hold;
using testing::kSecond;
using testing::Receiver;
using testing::SchedulerWorld;
using testing::TestReceiver;
using testing::Utc;

constexpr std::uint32_t kUtc = 1;

InterfacePtr<IScheduler> StartedScheduler(SchedulerWorld& world, bool async) {
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  const SchedulerSettings settings{async};
  EXPECT_EQ(Face<ISchedulerConstruct>(scheduler)->Construct(&settings), results::kOk);
  EXPECT_EQ(scheduler->StartScheduling(), results::kOk);
  return scheduler;
}

ExactTimeSchedule InASecond() {
  ExactTimeSchedule schedule;
  schedule.timeType = kUtc;
  schedule.exactTime = SystemTimeSource().Now() + kSecond;
  return schedule;
}

class SchedulerModeTest : public ::testing::TestWithParam<bool> {
 protected:
  bool async() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, SchedulerModeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Async" : "Sync"; });

TEST_P(SchedulerModeTest, ASecondsScheduleFiresEverySecond) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = StartedScheduler(world, async());
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(1), receiver.get()), results::kOk);
  SecondsSchedule every_second;
  every_second.timeType = kUtc;
  every_second.periodInSeconds = 1;
  ASSERT_EQ(scheduler->SetSchedule(Receiver(1), 21, Hold(every_second)), results::kOk);

  EXPECT_TRUE(receiver->WaitForCalls(3, 3500ms)) << receiver->calls().size() << " calls";
  ASSERT_EQ(scheduler->StopScheduling(), results::kOk);
  for (const TestReceiver::Call& call : receiver->calls()) EXPECT_EQ(call.schedule_id, 21u);
  EXPECT_EQ(world.trace().Count("sched\tschedule done: {"),
            static_cast<int>(receiver->calls().size()));
  scheduler.reset();
}

TEST_P(SchedulerModeTest, StopSchedulingWaitsForADeliveryThatRuns) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = StartedScheduler(world, async());
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  receiver->Block();
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(2), receiver.get()), results::kOk);
  ASSERT_EQ(scheduler->SetSchedule(Receiver(2), 1, Hold(InASecond())), results::kOk);
  ASSERT_TRUE(receiver->WaitUntilHeld(10s));

  std::atomic<bool> stopped{false};
  int returned_when_stopped = -1;
  std::thread stop([&] {
    EXPECT_EQ(scheduler->StopScheduling(), results::kOk);
    returned_when_stopped = receiver->returned();
    stopped = true;
  });
  // Room for a StopScheduling that does not wait to come back.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped.load());
  receiver->Unblock();
  stop.join();
  EXPECT_EQ(returned_when_stopped, 1);
}

TEST_P(SchedulerModeTest, AReceiverCannotShutTheSchedulerDownUnderItself) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = StartedScheduler(world, async());
  InterfacePtr<IShutdown> shutdown = Face<IShutdown>(scheduler);
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  std::atomic<result_t> inside{0};
  receiver->set_on_call([&] { inside = shutdown->Shutdown(); });
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(6), receiver.get()), results::kOk);
  ASSERT_EQ(scheduler->SetSchedule(Receiver(6), 1, Hold(InASecond())), results::kOk);
  ASSERT_TRUE(receiver->WaitForCalls(1, 5s));
  ASSERT_EQ(scheduler->StopScheduling(), results::kOk);
  EXPECT_EQ(inside.load(), results::kInvalidState);
  EXPECT_EQ(shutdown->Shutdown(), results::kOk);
}

TEST(SchedulerTimerTest, AnExactTimeScheduleFiresOnceAndIsDeleted) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = StartedScheduler(world, /*async=*/false);
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(3), receiver.get()), results::kOk);
  ExactTimeSchedule once = InASecond();
  once.flags = schedule_flags::kDeleteWhenDone;
  ASSERT_EQ(scheduler->SetSchedule(Receiver(3), 5, Hold(once)), results::kOk);
  std::vector<ScheduleDescriptor> listed;
  ASSERT_EQ(scheduler->GetSchedules(Receiver(3), &listed), results::kOk);
  EXPECT_EQ(listed.size(), 1u);

  ASSERT_TRUE(receiver->WaitForCalls(1, 5s));
  // Booked (and so deleted) before the receiver was called.
  listed.clear();
  ASSERT_EQ(scheduler->GetSchedules(Receiver(3), &listed), results::kOk);
  EXPECT_TRUE(listed.empty());
  ASSERT_EQ(scheduler->StopScheduling(), results::kOk);
  EXPECT_EQ(receiver->calls().size(), 1u);
}

TEST(SchedulerTimerTest, CallersOnManyThreadsAtOnce) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = StartedScheduler(world, /*async=*/true);
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  std::vector<std::thread> callers;
  for (std::uint8_t t = 1; t <= 4; ++t) {
    callers.emplace_back([&, t] {
      ASSERT_EQ(scheduler->AttachReceiver(Receiver(t), receiver.get()), results::kOk);
      for (std::uint32_t i = 0; i < 20; ++i) {
        OnStartSchedule at_start;
        ASSERT_EQ(scheduler->SetSchedule(Receiver(t), i, Hold(at_start)), results::kOk);
        EXPECT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  // Every on-start schedule is delivered once, whichever thread pumped it.
  EXPECT_TRUE(receiver->WaitForCalls(80, 10s)) << receiver->calls().size();
  ASSERT_EQ(scheduler->StopScheduling(), results::kOk);
  EXPECT_EQ(receiver->calls().size(), 80u);
}

TEST(SchedulerShutdownTest, ShutdownWaitsForACallInsideAndRefusesLaterOnes) {
  SchedulerWorld world;
  FixedTimeSource clock(Utc(2026, 1, 5, 9));
  InterfacePtr<IScheduler> scheduler = world.Create(clock);
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  receiver->Block();
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(4), receiver.get()), results::kOk);
  ExactTimeSchedule later;
  later.timeType = kUtc;
  later.exactTime = clock.Now() + 10 * kSecond;
  ASSERT_EQ(scheduler->SetSchedule(Receiver(4), 1, Hold(later)), results::kOk);
  clock.Advance(11 * kSecond);

  std::atomic<bool> pump_returned{false};
  std::thread pump([&] {
    EXPECT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
    pump_returned = true;
  });
  ASSERT_TRUE(receiver->WaitUntilHeld(10s));
  InterfacePtr<IShutdown> shutdown = Face<IShutdown>(scheduler);
  std::atomic<bool> shut{false};
  bool pump_returned_first = false;
  std::thread closer([&] {
    EXPECT_EQ(shutdown->Shutdown(), results::kOk);
    pump_returned_first = pump_returned.load();
    shut = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(shut.load());
  receiver->Unblock();
  pump.join();
  closer.join();
  EXPECT_TRUE(pump_returned_first);

  // Shut down: nothing is forwarded any more.
  const SchedulerSettings settings{};
  SchedulerSettings read{};
  std::vector<ScheduleDescriptor> listed;
  const ScheduleConditions conditions{};
  DateTime adjusted = 0;
  const result_t answers[] = {
      scheduler->StartScheduling(),
      scheduler->StopScheduling(),
      scheduler->PumpScheduleEvents(),
      scheduler->AttachReceiver(Receiver(4), receiver.get()),
      scheduler->DetachReceiver(Receiver(4)),
      scheduler->SetSchedule(Receiver(4), 2, Hold(later)),
      scheduler->GetSchedules(Receiver(4), &listed),
      Face<ISchedulerConstruct>(scheduler)->Construct(&settings),
      Face<ISchedulerSettings>(scheduler)->GetSettings(&read),
      Face<IScheduleConditions>(scheduler)->AdjustTimeToConditions(&conditions, 5, &adjusted),
  };
  for (const result_t r : answers) EXPECT_EQ(r, results::kInvalidState);
  EXPECT_EQ(shutdown->Shutdown(), results::kFalse);
  // The scheduler went at Shutdown, and saved its schedule on the way.
  EXPECT_EQ(world.trace().Count("sched\tzun::scheduler::SchedulerImpl::FinalRelease exit"), 1);
  EXPECT_NE(world.FileText().find("<descriptor"), std::string::npos);
}

// The host lets go of the scheduler; a receiver holds the last reference and
// releases it inside its delivery, on the timer's thread or on a thread of
// the scheduler's pool. The scheduler goes once that run is over.
TEST(SchedulerLastRelease, InsideADeliveryLetsTheRunEndFirst) {
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "asynchronous" : "synchronous");
    SchedulerWorld world;
    InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
    ASSERT_TRUE(scheduler);
    const SchedulerSettings settings{async};
    ASSERT_EQ(Face<ISchedulerConstruct>(scheduler)->Construct(&settings), results::kOk);
    auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
    IScheduler* raw = scheduler.Detach();
    std::atomic<bool> released{false};
    receiver->set_on_call([&] {
      if (!released.exchange(true)) raw->Release();
    });
    ASSERT_EQ(raw->AttachReceiver(Receiver(1), receiver.get()), results::kOk);
    ExactTimeSchedule schedule;
    schedule.timeType = kUtc;
    schedule.exactTime = SystemTimeSource().Now() + kSecond / 5;
    ASSERT_EQ(raw->SetSchedule(Receiver(1), 1, Hold(schedule)), results::kOk);
    ASSERT_EQ(raw->StartScheduling(), results::kOk);
    ASSERT_TRUE(receiver->WaitForCalls(1, 5s));
    // Bounded: the scheduler goes on the delivering thread after the run,
    // stopping and saving as at any last release.
    const std::string gone = "zun::scheduler::SchedulerImpl::FinalRelease exit";
    for (int i = 0; i < 500 && world.trace().Count(gone) == 0; ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(world.trace().Count(gone), 1);
  }
}

}  // namespace
}  // namespace zun::scheduler
