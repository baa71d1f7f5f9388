#include <gtest/gtest.h>

#include <thread>

#include "zun/rtl/testing/test_services.h"
#include "zun/source/scheduler/scheduler_front.h"
#include "zun/source/scheduler/scheduler_getter.h"
#include "zun/source/scheduler/scheduler_tasks.h"
#include "zun/source/scheduler/schedules/schedule_text.h"
#include "zun/source/scheduler/tests/scheduler_testing.h"
#include "zun/system/shutdown.h"

namespace zun::scheduler {
namespace {

using namespace std::chrono_literals;
using testing::Face;
using testing::Hold;
using testing::kHour;
using testing::kSecond;
using testing::FixedTimeSource;
using testing::Receiver;
using testing::SchedulerWorld;
using testing::TestReceiver;
using testing::Utc;

constexpr std::uint32_t kUtc = 1;

std::vector<ScheduleDescriptor> SchedulesOf(IScheduler* scheduler, const ReceiverId& id) {
  std::vector<ScheduleDescriptor> out;
  EXPECT_EQ(scheduler->GetSchedules(id, &out), results::kOk);
  return out;
}

const ScheduleBase* RecordOf(const ScheduleDescriptor& d) { return d.schedule.get<ScheduleBase>(); }

// ---- The getter and the front's faces ----

TEST(SchedulerGetterTest, ServesTheFrontAndNoOtherClass) {
  IObjectFactory* first = nullptr;
  IObjectFactory* second = nullptr;
  ASSERT_EQ(GetObjectFactory(class_ids::kScheduler, &first), results::kOk);
  ASSERT_EQ(GetObjectFactory(class_ids::kScheduler, &second), results::kOk);
  EXPECT_TRUE(first && first == second);
  for (const clsid_t id : {clsid_t{0}, clsid_t{0x002849bc}, clsid_t{0xa762e746}}) {
    IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(0x1);
    EXPECT_EQ(GetObjectFactory(id, &factory), results::kNotImplemented) << std::hex << id;
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(GetObjectFactory(class_ids::kScheduler, nullptr), results::kInvalidArgument);
}

TEST(SchedulerFrontTest, AnswersItsFiveFacesOnOneObject) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  ASSERT_TRUE(scheduler);
  for (const iid_t iid : {IObject::kIid, IScheduler::kIid, ISchedulerConstruct::kIid,
                          ISchedulerSettings::kIid, IScheduleConditions::kIid, IShutdown::kIid}) {
    InterfacePtr<IObject> face;
    EXPECT_EQ(scheduler->QueryInterface(iid, face.OutVoid()), results::kOk) << std::hex << iid;
    InterfacePtr<IScheduler> back;
    ASSERT_TRUE(face);
    EXPECT_EQ(face->QueryInterface(IScheduler::kIid, back.OutVoid()), results::kOk);
    EXPECT_EQ(back, scheduler);
  }
  InterfacePtr<IObject> none;
  EXPECT_EQ(scheduler->QueryInterface(IScheduleReceiver::kIid, none.OutVoid()),
            results::kNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST(SchedulerFrontTest, NullArgumentsAreInvalid) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  EXPECT_EQ(scheduler->AttachReceiver(Receiver(1), nullptr), results::kInvalidArgument);
  EXPECT_EQ(Face<ISchedulerConstruct>(scheduler)->Construct(nullptr), results::kInvalidArgument);
  EXPECT_EQ(Face<ISchedulerSettings>(scheduler)->SetSettings(nullptr), results::kInvalidArgument);
  EXPECT_EQ(Face<ISchedulerSettings>(scheduler)->GetSettings(nullptr), results::kInvalidArgument);
  EXPECT_EQ(scheduler->GetSchedules(Receiver(1), nullptr), results::kInvalidArgument);
  DateTime adjusted = 0;
  EXPECT_EQ(Face<IScheduleConditions>(scheduler)->AdjustTimeToConditions(nullptr, 5, &adjusted),
            results::kInvalidArgument);
}

TEST(SchedulerFrontTest, SettingsRoundTripAndConditionsAreAdjusted) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  SchedulerSettings settings{true};
  ASSERT_EQ(Face<ISchedulerSettings>(scheduler)->SetSettings(&settings), results::kOk);
  SchedulerSettings read{false};
  ASSERT_EQ(Face<ISchedulerSettings>(scheduler)->GetSettings(&read), results::kOk);
  EXPECT_TRUE(read.asyncConcurrentSchedulesProcessing);
  EXPECT_EQ(world.trace().Count("sched\tzun::scheduler::SchedulerImpl::SetSettings: async=1"), 1);

  // 10:00 to 12:00 every day: 08:00 moves to 10:00.
  ScheduleConditions conditions;
  conditions.from = 36000;
  conditions.duration = 7200;
  DateTime adjusted = 0;
  EXPECT_EQ(Face<IScheduleConditions>(scheduler)->AdjustTimeToConditions(
                &conditions, Utc(2026, 1, 5, 8), &adjusted),
            1);
  EXPECT_EQ(adjusted, Utc(2026, 1, 5, 10));
}

TEST(SchedulerFrontTest, ReceiversAreListedAndLookedUp) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(2), receiver.get()), results::kOk);
  ASSERT_EQ(scheduler->AttachReceiver(Receiver(1), receiver.get()), results::kOk);
  std::vector<ReceiverId> ids;
  ASSERT_EQ(scheduler->GetReceiverIds(&ids), results::kOk);
  EXPECT_EQ(ids, (std::vector<ReceiverId>{Receiver(1), Receiver(2)}));
  InterfacePtr<IScheduleReceiver> found;
  ASSERT_EQ(scheduler->GetReceiver(Receiver(2), found.Out()), results::kOk);
  EXPECT_EQ(found.get(), static_cast<IScheduleReceiver*>(receiver.get()));
  found.reset();
  EXPECT_EQ(scheduler->DetachReceiver(Receiver(2)), results::kOk);
  EXPECT_EQ(scheduler->GetReceiver(Receiver(2), found.Out()), results::kNotFound);
  // Never attached: no failure.
  EXPECT_EQ(scheduler->DetachReceiver(Receiver(9)), results::kOk);
}

// ---- Creation and persistence ----

TEST(SchedulerCreationTest, FailsWithoutAPersistentStorage) {
  SchedulerWorld world(/*with_storage=*/false);
  result_t r = 0;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory(&r);
  EXPECT_EQ(r, results::kNoInterface);
  EXPECT_FALSE(scheduler);
  const auto check = world.trace().Find("Cannot get IPersistentStorage interface");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->level, trace_level::kError);
  EXPECT_NE(check->text.find("(GetInterface(GetServiceLocator(), storage.Ref())),(ZUN_SUCCEEDED("
                             "_result)) failed: result = 0x80000001"),
            std::string::npos)
      << check->text;
  EXPECT_EQ(world.trace().Count("Failed to construct object; result = 0x80000001"), 1);
}

TEST(SchedulerCreationTest, AnEmptyStorageStartsWithNoSchedules) {
  SchedulerWorld world;
  InterfacePtr<IScheduler> scheduler = world.CreateThroughFactory();
  ASSERT_TRUE(scheduler);
  EXPECT_TRUE(SchedulesOf(scheduler.get(), Receiver(1)).empty());
  EXPECT_EQ(world.trace().Count("Cannot load schedules"), 0);
}

TEST(SchedulerPersistenceTest, ARestartGivesTheSameSchedulesWithTheirLastDeliveries) {
  SchedulerWorld world;
  FixedTimeSource clock(Utc(2026, 1, 5, 9));  // a Monday
  const ReceiverId id = Receiver(7);
  std::vector<ScheduleDescriptor> before;
  {
    InterfacePtr<IScheduler> scheduler = world.Create(clock);
    auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
    ASSERT_EQ(scheduler->AttachReceiver(id, receiver.get()), results::kOk);
    // Every day at 10:00, counted from the last delivery.
    WeeklySchedule daily;
    daily.flags = schedule_flags::kCatchUp;
    daily.timeType = kUtc;
    daily.weekDays = 0x7F;
    daily.timeOfDay = 36000;
    ExactTimeSchedule once;
    once.timeType = kUtc;
    once.exactTime = Utc(2026, 2, 1, 0);
    MonthlySchedule monthly;
    monthly.timeType = kUtc;
    monthly.monthDays = 1u << 14;  // the 15th
    monthly.timeOfDay = 36000;
    ASSERT_EQ(scheduler->SetSchedule(id, 1, Hold(daily)), results::kOk);
    ASSERT_EQ(scheduler->SetSchedule(id, 2, Hold(once)), results::kOk);
    ASSERT_EQ(scheduler->SetSchedule(id, 3, Hold(monthly)), results::kOk);

    clock.Set(Utc(2026, 1, 5, 10, 0, 30));
    ASSERT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
    ASSERT_EQ(receiver->calls().size(), 1u);
    EXPECT_EQ(receiver->calls()[0].schedule_id, 1u);
    before = SchedulesOf(scheduler.get(), id);
    // The next day, after 10:00: only the last delivery makes schedule 1 due
    // today rather than tomorrow.
    clock.Set(Utc(2026, 1, 6, 11));
    ASSERT_EQ(scheduler->DetachReceiver(id), results::kOk);
  }  // the last release saves
  EXPECT_EQ(world.FileText().find("<descriptor") != std::string::npos, true) << world.FileText();

  world.Restart();
  InterfacePtr<IScheduler> scheduler = world.Create(clock);
  const std::vector<ScheduleDescriptor> after = SchedulesOf(scheduler.get(), id);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].scheduleId, before[i].scheduleId);
    EXPECT_EQ(ReceiverId::From(after[i].scheduleReceiverId), id);
    EXPECT_EQ(ScheduleText(after[i].schedule), ScheduleText(before[i].schedule));
    EXPECT_EQ(after[i].nextFireTime, before[i].nextFireTime) << "schedule " << after[i].scheduleId;
  }
  EXPECT_EQ(after[0].nextFireTime, Utc(2026, 1, 6, 10));
  EXPECT_EQ(after[1].nextFireTime, Utc(2026, 2, 1, 0));
  EXPECT_EQ(after[2].nextFireTime, Utc(2026, 1, 15, 10));
}

TEST(SchedulerPersistenceTest, AnExhaustedScheduleStaysExhaustedAfterARestart) {
  SchedulerWorld world;
  FixedTimeSource clock(Utc(2026, 3, 2, 12));
  const ReceiverId id = Receiver(3);
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  {
    InterfacePtr<IScheduler> scheduler = world.Create(clock);
    ASSERT_EQ(scheduler->AttachReceiver(id, receiver.get()), results::kOk);
    SecondsSchedule once;
    once.timeType = kUtc;
    once.executionCount = 1;
    once.periodInSeconds = 1;
    ASSERT_EQ(scheduler->SetSchedule(id, 4, Hold(once)), results::kOk);
    clock.Advance(3 * kSecond);
    ASSERT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
    clock.Advance(3 * kSecond);
    ASSERT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
    ASSERT_EQ(receiver->calls().size(), 1u);
  }
  world.Restart();
  InterfacePtr<IScheduler> scheduler = world.Create(clock);
  ASSERT_EQ(scheduler->AttachReceiver(id, receiver.get()), results::kOk);
  clock.Advance(10 * kSecond);
  ASSERT_EQ(scheduler->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(receiver->calls().size(), 1u);
  const std::vector<ScheduleDescriptor> kept = SchedulesOf(scheduler.get(), id);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(RecordOf(kept[0])->flags & schedule_flags::kDisabled, 0u);
  ASSERT_EQ(scheduler->DetachReceiver(id), results::kOk);
}

// ---- Deliveries and their trace lines ----

class SchedulerDeliveryTest : public ::testing::Test {
 protected:
  SchedulerWorld world_;
  FixedTimeSource clock_{Utc(2026, 1, 5, 9)};
  InterfacePtr<IScheduler> scheduler_ = world_.Create(clock_);
};

TEST_F(SchedulerDeliveryTest, ADueOnStartScheduleIsDeliveredInsideSetScheduleBeforeStarting) {
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  ASSERT_EQ(scheduler_->AttachReceiver(Receiver(1), receiver.get()), results::kOk);
  OnStartSchedule at_start;  // delay 0, no conditions
  ASSERT_EQ(scheduler_->SetSchedule(Receiver(1), 11, Hold(at_start)), results::kOk);
  const auto calls = receiver->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].schedule_id, 11u);
  EXPECT_EQ(calls[0].thread_id, platform::GetCurrentThreadId());
  // Done for this run: another pump delivers nothing.
  ASSERT_EQ(scheduler_->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(receiver->calls().size(), 1u);
  EXPECT_EQ(scheduler_->DetachReceiver(Receiver(1)), results::kOk);
}

TEST_F(SchedulerDeliveryTest, AFailingReceiverIsTracedAndNotCalledAgain) {
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver(results::kInvalidArgument));
  ASSERT_EQ(scheduler_->AttachReceiver(Receiver(0xAB), receiver.get()), results::kOk);
  SecondsSchedule every_minute;
  every_minute.timeType = kUtc;
  every_minute.periodInSeconds = 60;
  ASSERT_EQ(scheduler_->SetSchedule(Receiver(0xAB), 7, Hold(every_minute)), results::kOk);
  clock_.Advance(61 * kSecond);
  ASSERT_EQ(scheduler_->PumpScheduleEvents(), results::kOk);
  ASSERT_EQ(scheduler_->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(receiver->calls().size(), 1u);
  const auto line = world_.trace().Find(" processing returns error 0x");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->level, trace_level::kLifecycle);
  EXPECT_EQ(line->text,
            "sched\tschedule {AB000000-0000-0000-0000-00000000005C}.7 processing returns error "
            "0x80000046");
  // Booked as delivered: the next time is the grid point after now.
  const auto schedules = SchedulesOf(scheduler_.get(), Receiver(0xAB));
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].nextFireTime, Utc(2026, 1, 5, 9, 2));
  EXPECT_EQ(scheduler_->DetachReceiver(Receiver(0xAB)), results::kOk);
}

TEST_F(SchedulerDeliveryTest, StartingWithNoSchedulesArmsNoTimer) {
  ASSERT_EQ(scheduler_->StartScheduling(), results::kOk);
  const auto line = world_.trace().Find("No next fire time - timer is not set");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "sched\tNo next fire time - timer is not set");
  EXPECT_EQ(line->level, trace_level::kLifecycle);
  EXPECT_EQ(scheduler_->StopScheduling(), results::kOk);
  EXPECT_EQ(world_.trace().Count(
                "sched\tzun::scheduler::SchedulerImpl::StopScheduling: thread pool is not "
                "initialized, returning"),
            1);
}

TEST_F(SchedulerDeliveryTest, APumpWhileAnotherRunsOnlyTriesToEnter) {
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  receiver->Block();
  ASSERT_EQ(scheduler_->AttachReceiver(Receiver(5), receiver.get()), results::kOk);
  ExactTimeSchedule soon;
  soon.timeType = kUtc;
  soon.exactTime = clock_.Now() + 10 * kSecond;
  ASSERT_EQ(scheduler_->SetSchedule(Receiver(5), 1, Hold(soon)), results::kOk);
  clock_.Advance(11 * kSecond);
  std::thread pump([&] { EXPECT_EQ(scheduler_->PumpScheduleEvents(), results::kOk); });
  ASSERT_TRUE(receiver->WaitUntilHeld(10s));

  const std::string entered = "sched\tzun::scheduler::SchedulerImpl::PumpScheduleEvents";
  const std::string tried = entered + " try to enter";
  const int entered_before = world_.trace().CountExactly(entered);
  const int tried_before = world_.trace().CountExactly(tried);
  EXPECT_EQ(scheduler_->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(world_.trace().CountExactly(tried), tried_before + 1);
  EXPECT_EQ(world_.trace().CountExactly(entered), entered_before);

  receiver->Unblock();
  pump.join();
  EXPECT_EQ(receiver->calls().size(), 1u);
  EXPECT_EQ(scheduler_->DetachReceiver(Receiver(5)), results::kOk);
}

TEST_F(SchedulerDeliveryTest, ShutdownFromInsideACallIsRefused) {
  auto receiver = InterfacePtr<TestReceiver>::Adopt(new TestReceiver());
  InterfacePtr<IShutdown> shutdown = Face<IShutdown>(scheduler_);
  result_t inside = 0;
  receiver->set_on_call([&] { inside = shutdown->Shutdown(); });
  ASSERT_EQ(scheduler_->AttachReceiver(Receiver(1), receiver.get()), results::kOk);
  OnStartSchedule at_start;
  ASSERT_EQ(scheduler_->SetSchedule(Receiver(1), 1, Hold(at_start)), results::kOk);
  ASSERT_EQ(receiver->calls().size(), 1u);
  EXPECT_EQ(inside, results::kInvalidState);
  // Refused, not begun: the front still works and shuts down once.
  EXPECT_EQ(scheduler_->DetachReceiver(Receiver(1)), results::kOk);
  EXPECT_EQ(shutdown->Shutdown(), results::kOk);
  EXPECT_EQ(shutdown->Shutdown(), results::kFalse);
}

// ---- The tasks ----

class CountingParent final : public SchedulerTaskParent {
 public:
  result_t ProcessSchedule(const FiredSchedule& fired) noexcept override {
    processed.push_back(fired.schedule_id);
    return results::kOk;
  }
  void ProcessEventsByTimer() noexcept override { ++timer_runs; }
  void ScheduleNotDelivered(const FiredSchedule& fired) noexcept override {
    dropped.push_back(fired.schedule_id);
  }
  std::vector<std::uint32_t> processed, dropped;
  int timer_runs = 0;
};

TEST(SchedulerTasksTest, ACallbackTaskDeliversOnceOrBooksWhatItDidNotRun) {
  zun::testing::TestLocator locator;
  const std::uint32_t live = LiveObjects::Count();
  CountingParent parent;
  FiredSchedule fired;
  for (const bool run : {true, false}) {
    fired.schedule_id = run ? 1 : 2;
    SchedulerCallbackTask* task = nullptr;
    ASSERT_EQ(CreateObject(&locator, &task, static_cast<SchedulerTaskParent*>(&parent), fired),
              results::kOk);
    EXPECT_EQ(LiveObjects::Count(), live + 1);
    task->Arm();
    if (run) task->Run(nullptr);
    task->Release();
  }
  EXPECT_EQ(parent.processed, std::vector<std::uint32_t>{1});
  EXPECT_EQ(parent.dropped, std::vector<std::uint32_t>{2});
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST(SchedulerTasksTest, TasksAnswerOnlyTheTaskFaceAndTraceAMissingParent) {
  zun::testing::TestLocator locator;
  {
    SchedulerTimerTask* made = nullptr;
    ASSERT_EQ(CreateObject(&locator, &made, static_cast<SchedulerTaskParent*>(nullptr)),
              results::kOk);
    auto task = InterfacePtr<SchedulerTimerTask>::Adopt(made);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(task->QueryInterface(0x12345678, &out), results::kNoInterface);
    EXPECT_EQ(out, nullptr);
    InterfacePtr<ITask> face;
    EXPECT_EQ(task->QueryInterface(ITask::kIid, face.OutVoid()), results::kOk);
    face->Run(nullptr);
    EXPECT_EQ(locator.tracer.last(),
              "sched\tImpossible: parent is not set in scheduler event processing task - so "
              "it's aborted.");

    SchedulerCallbackTask* callback = nullptr;
    ASSERT_EQ(CreateObject(&locator, &callback, static_cast<SchedulerTaskParent*>(nullptr),
                           FiredSchedule{}),
              results::kOk);
    callback->Run(nullptr);
    EXPECT_EQ(locator.tracer.last(),
              "sched\tImpossible: parent is not set in scheduler task - skip");
    callback->Release();
  }
  CountingParent parent;
  SchedulerTimerTask* made = nullptr;
  ASSERT_EQ(CreateObject(&locator, &made, static_cast<SchedulerTaskParent*>(&parent)),
            results::kOk);
  made->Run(nullptr);
  made->Release();
  EXPECT_EQ(parent.timer_runs, 1);
  EXPECT_EQ(locator.tracer.last(), "sched\tzun::scheduler::SchedulerTimerTask::Run exit");
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace zun::scheduler
