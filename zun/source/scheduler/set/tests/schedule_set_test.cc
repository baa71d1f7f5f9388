/*
 * Drives a schedule set with a clock and time zone the tests move by hand, starting at 10:00 UTC
 * on 5 January 2026. SetSchedule copies a record into a slot, GetFiredSchedules hands out due
 * slots by index, and ScheduleDone, ScheduleFailed or ScheduleNotDelivered takes the index back
 * and decides what follows. Between handing out and booking, an entry neither fires again nor
 * counts for the nearest time, and its slot is not reused. Several tests compare trace lines word
 * for word, so changing a message in the set means changing it here.
 */
#include "zun/source/scheduler/set/schedule_set.h"

#include <gtest/gtest.h>

#include <functional>

#include "zun/source/scheduler/set/receiver_map.h"
#include "zun/source/scheduler/set/tests/set_testing.h"

namespace zun::scheduler {
namespace {

using testing::kHour;
using testing::kMinute;
using testing::kSecond;
using testing::Receiver;
using testing::Utc;
using testing::ZoneScope;
namespace flags = schedule_flags;

const ReceiverId kR1 = Receiver(0x01);
const ReceiverId kR2 = Receiver(0x02);
// The traced form of kR1, braces included. Messages that add braces of their own therefore show
// two pairs.
const char kR1Text[] = "{01000000-0000-0000-0000-0000000000A0}";

class ScheduleSetTest : public testing::SetTest {};

// ---- Construction and the local offset ----

TEST_F(ScheduleSetTest, ConstructionWritesTheLocalOffsetAsAnUnsignedNumber) {
  // Offsets are in units of 100 ns: one hour is 3600 * 10,000,000 = 36000000000. Five hours west
  // is 2^64 - 180000000000 = 18446743893709551616.
  const struct {
    const char* zone;
    const char* offset;  // local minus UTC in 100 ns units, on 2026-01-05
  } cases[] = {{"UTC", "0"},
               {"Europe/Berlin", "36000000000"},
               // -5 h wraps around as an unsigned 64-bit number.
               {"America/New_York", "18446743893709551616"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    // Lines written so far are counted, so that just those of this one construction are looked at.
    const std::size_t before = Lines().size();
    { ScheduleSet s(&services_.tracer, &services_.allocator, clock_); }
    const std::vector<std::string> lines = LinesFrom(before);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("UTC<->Local: ") + c.offset);
    // A new set starts from offset 0 and compares it with the zone. UTC gives no difference and
    // one line; the other zones put a shift line in front of it.
    EXPECT_EQ(lines.size() == 2, std::string(c.offset) != "0");
    if (lines.size() == 2) {
      EXPECT_EQ(lines.front(), std::string("local time has shifted: 0 -> ") + c.offset);
    }
  }
  EXPECT_EQ(LevelOf("UTC<->Local: 0"), 700u);
}

// ---- Setting, copying and reading schedules ----

TEST_F(ScheduleSetTest, RecordsOutsideTheLimitsAreRefused) {
  using Fill = std::function<AnyObjectPtr()>;
  // Each case breaks one rule and is otherwise harmless, so a refusal can be put down to that
  // rule. All use the same ids, which lets one lookup afterwards show that nothing was stored.
  const struct {
    const char* what;
    Fill make;
  } cases[] = {
      {"no record", [] { return AnyObjectPtr(); }},
      {"bare base", [&] { return Make<ScheduleBase>([](ScheduleBase&) {}); }},
      {"not a schedule",
       [&] {
         // A record of a known type with memory behind it, but not derived from the schedule base:
         // having a descriptor is not enough.
         AnyObjectPtr p;
         p.Create(DescriptorOf<ScheduleConditions>(), &caller_);
         return p;
       }},
      {"zero period", [&] { return Seconds(0); }},
      {"zero days",
       [&] { return Make<DailySchedule>([](DailySchedule& s) { s.periodInDays = 0; }); }},
      {"day-long time of day",
       [&] {
         return Make<DailySchedule>([](DailySchedule& s) {
           s.periodInDays = 1;
           // One past the last second of a day, which is 86399.
           s.timeOfDay = 86400;
         });
       }},
      {"no weekday",
       [&] { return Make<WeeklySchedule>([](WeeklySchedule& s) { s.weekDays = 0x80; }); }},
      {"no month day",
       [&] { return Make<MonthlySchedule>([](MonthlySchedule& s) { s.monthDays = 0x80000000; }); }},
      {"conditions from a day on",
       [&] {
         return Make<OnStartSchedule>([](OnStartSchedule& s) {
           s.conditions.duration = 60;
           // The start of the daily window has the same limit as a time of day. The duration is
           // set as well, so that the window is in use.
           s.conditions.from = 86400;
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AnyObjectPtr record = c.make();
    EXPECT_EQ(Set(kR1, 1, record), results::kInvalidArgument);
  }
  // A refused record must not mark the set as modified, or the next save would rewrite the storage
  // for nothing.
  EXPECT_FALSE(set().IsModified());
  EXPECT_FALSE(Held<SecondsSchedule>(kR1, 1));
  for (const std::string& line : Lines())
    EXPECT_EQ(line.rfind("set schedule: ", 0), std::string::npos);

  // The same kinds inside their limits are taken.
  EXPECT_EQ(Set(kR1, 1, Seconds(1)), results::kOk);
  EXPECT_EQ(Set(kR1, 2, Make<WeeklySchedule>([](WeeklySchedule& s) {
                  // The highest of the seven weekday bits; 0x80, refused above, is the first bit
                  // beyond them.
                  s.weekDays = 0x40;
                  s.timeOfDay = 86399;
                })),
            results::kOk);
  EXPECT_TRUE(set().IsModified());
}

TEST_F(ScheduleSetTest, TheSetKeepsACopyOfItsOwnAndHandsOutCopies) {
  {
    AnyObjectPtr record = Seconds(60);
    ASSERT_EQ(Set(kR1, 7, record), results::kOk);
    // Changing the caller's record after the call must not reach the set: the copy read back below
    // still has 60 seconds.
    record.get<SecondsSchedule>()->periodInSeconds = 5;
  }
  EXPECT_EQ(caller_.live_blocks(), 0);  // nothing of the caller's is kept
  EXPECT_TRUE(
      Has(std::string("set schedule: ") + kR1Text +
          ".7 = "
          "SecondsSchedule{period: 60sec. {flags: 0x0, count: 0, postpone: 0, time type: 1, "
          "conditions: <not set>}}"));
  EXPECT_EQ(LevelOf(std::string("set schedule: ") + kR1Text +
                    ".7 = "
                    "SecondsSchedule{period: 60sec. {flags: 0x0, count: 0, postpone: 0, time type: "
                    "1, conditions: <not set>}}"),
            700u);

  // An empty holder gets the set's memory, a holder with memory its own.
  AnyObjectPtr plain;
  // GetSchedule makes a copy for the caller, so the holder decides whose memory it uses: the set's
  // allocator if it came empty, as here.
  ASSERT_EQ(set().GetSchedule(kR1, 7, &plain), results::kOk);
  EXPECT_EQ(plain.holder, &services_.allocator);
  EXPECT_EQ(plain.get<SecondsSchedule>()->periodInSeconds, 60u);
  zun::testing::TestAllocator other;
  {
    AnyObjectPtr out;
    // The holder already carries a daily record in other memory. The call has to swap in the
    // seconds record while keeping that allocator.
    out.Create(DescriptorOf<DailySchedule>(), &other);
    ASSERT_EQ(set().GetSchedule(kR1, 7, &out), results::kOk);
    EXPECT_EQ(out.holder, &other);
    EXPECT_EQ(out.descriptor, DescriptorOf<SecondsSchedule>());
    // One block, not two: the daily record was freed when the new one took its place.
    EXPECT_EQ(other.live_blocks(), 1);
  }
  EXPECT_EQ(other.live_blocks(), 0);
  // The holder's reference to the allocator must be gone too, not just its memory.
  EXPECT_EQ(other.refs(), 0u);
  // The other direction: writing to a copy handed out leaves the set's own record at 60 seconds.
  plain.get<SecondsSchedule>()->periodInSeconds = 9;
  EXPECT_EQ(Held<SecondsSchedule>(kR1, 7)->periodInSeconds, 60u);

  AnyObjectPtr none;
  EXPECT_EQ(set().GetSchedule(kR1, 8, &none), results::kNotFound);
  // Schedule ids belong to a receiver: id 7 exists under kR1 alone at this point.
  EXPECT_EQ(set().GetSchedule(kR2, 7, &none), results::kNotFound);

  ASSERT_EQ(Set(kR1, 9, Seconds(300)), results::kOk);
  ASSERT_EQ(Set(kR2, 7, Seconds(30)), results::kOk);
  std::vector<ScheduleDescriptor> all;
  ASSERT_EQ(set().GetSchedules(kR1, &all), results::kOk);
  // Id 7 of kR2 is left out, although it has the same number as one of the two listed.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].scheduleId, 7u);
  EXPECT_EQ(all[0].nextFireTime, Start() + kMinute);
  EXPECT_EQ(all[0].schedule.holder, &services_.allocator);
  EXPECT_EQ(all[1].scheduleId, 9u);
  EXPECT_EQ(all[1].nextFireTime, Start() + 5 * kMinute);
}

TEST_F(ScheduleSetTest, ReplacingKeepsTheLastDeliveryTime) {
  ASSERT_EQ(Set(kR1, 1, Seconds(60, flags::kCatchUp)), results::kOk);
  ASSERT_EQ(Fire(Start() + 5 * kMinute).size(), 1u);
  // The delivery at 10:05 is booked in slot 0 and must outlive the replacement of the record
  // below.
  ASSERT_EQ(set().ScheduleDone(0, Start() + 5 * kMinute), results::kOk);
  clock_.now = Start() + 9 * kMinute + 30 * kSecond;
  // At 10:09:30 the period becomes four minutes, with grid points at 10:04, 10:08 and 10:12. The
  // first after the delivery at 10:05 is 10:08, already past, so catching up makes it due at once.
  // Had the delivery been forgotten, 10:04 would come out instead.
  ASSERT_EQ(Set(kR1, 1, Seconds(240, flags::kCatchUp)), results::kOk);
  // The grid point after the delivery at 10:05, not after the start.
  EXPECT_EQ(FireTimeOf(kR1, 1), Start() + 8 * kMinute);
}

TEST_F(ScheduleSetTest, RemovingGoesBackToTheNextNearestTime) {
  ASSERT_EQ(Set(kR1, 1, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR1, 2, Seconds(300)), results::kOk);
  EXPECT_EQ(Nearest(), Start() + kMinute);
  EXPECT_TRUE(Has(std::string("nearest fire time: 5.01.2026 10:01:00.000 GMT")));
  // Removing an id that is not there succeeds, unlike reading one, which answers kNotFound.
  EXPECT_EQ(set().RemoveSchedule(kR1, 3), results::kOk);
  EXPECT_EQ(set().RemoveSchedule(kR1, 1), results::kOk);
  EXPECT_TRUE(Has(std::string("remove schedule: ") + kR1Text + ".1"));
  EXPECT_EQ(Nearest(), Start() + 5 * kMinute);
  EXPECT_FALSE(Held<SecondsSchedule>(kR1, 1));
  EXPECT_EQ(set().RemoveSchedule(kR1, 2), results::kOk);
  // With no entry left to wait for, the nearest time is the invalid one, not the last known time.
  EXPECT_EQ(Nearest(), kInvalidDateTime);
  EXPECT_TRUE(Has("nearest fire time: <not valid>"));
}

// ---- Firing and booking ----

TEST_F(ScheduleSetTest, AFiredEntryIsNotHandedOutAgainUntilItIsBooked) {
  ASSERT_EQ(Set(kR1, 7, Seconds(60)), results::kOk);
  EXPECT_TRUE(Fire(Start() + 30 * kSecond).empty());
  // The heading is traced even if nothing was due.
  EXPECT_TRUE(Has("fired schedules:"));

  const auto fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].entry_index, 0u);
  EXPECT_EQ(fired[0].receiver, kR1);
  EXPECT_EQ(fired[0].schedule_id, 7u);
  // The item comes out without a valid time; its slot index is what the booking calls need.
  EXPECT_EQ(fired[0].time, kInvalidDateTime);
  EXPECT_TRUE(Has(std::string(" - ") + kR1Text + ".7"));
  // A handed-out entry does not count for the timer.
  EXPECT_EQ(Nearest(), kInvalidDateTime);
  // Nine more minutes pass without a second handout, because the first is still open. This keeps a
  // slow delivery from being started twice.
  EXPECT_TRUE(Fire(Start() + 10 * kMinute).empty());

  clock_.now = Start() + kMinute;
  // Booked at 10:01, the entry gets its next time from there, 10:02, and counts for the timer
  // again.
  ASSERT_EQ(set().ScheduleDone(0, clock_.now), results::kOk);
  EXPECT_TRUE(Has(std::string("schedule done: {") + kR1Text + "}.7"));
  EXPECT_EQ(Nearest(), Start() + 2 * kMinute);
  EXPECT_EQ(Fire(Start() + 2 * kMinute).size(), 1u);

  // There is one slot, with index 0, so 1 is out of range for both booking calls.
  EXPECT_EQ(set().ScheduleDone(1, clock_.now), results::kInvalidArgument);
  ReceiverMap receivers(&services_.tracer);
  EXPECT_EQ(set().ScheduleFailed(1, receivers), results::kInvalidArgument);
}

TEST_F(ScheduleSetTest, ExecutionCountTwoAllowsTwoDeliveries) {
  // Both rounds allow two deliveries and differ in what becomes of the schedule after the second:
  // kept but disabled, or deleted.
  const struct {
    std::uint32_t flags;
    const char* line;
  } cases[] = {{0, "schedule count exceeded: disabled"},
               {flags::kDeleteWhenDone, "schedule count exceeded: marked for deletion"}};
  std::uint32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ++id;
    // The clock goes back to 10:00 so that the same times hold in the second round, which uses a
    // new id.
    clock_.now = Start();
    ASSERT_EQ(Set(kR1, id, Seconds(60, c.flags, 2)), results::kOk);
    auto fired = Fire(Start() + kMinute);
    ASSERT_EQ(fired.size(), 1u);
    ASSERT_EQ(set().ScheduleDone(fired[0].entry_index, clock_.now), results::kOk);
    // The booking takes the count down from 2 to 1, not the handout.
    EXPECT_EQ(Held<SecondsSchedule>(kR1, id)->executionCount, 1u);
    EXPECT_EQ(Nearest(), Start() + 2 * kMinute);

    fired = Fire(Start() + 2 * kMinute);
    ASSERT_EQ(fired.size(), 1u);
    const std::size_t before = Lines().size();
    ASSERT_EQ(set().ScheduleDone(fired[0].entry_index, clock_.now), results::kOk);
    const std::vector<std::string> lines = LinesFrom(before);
    // The message about the count has to be the last one: after the final delivery no further time
    // is worked out.
    EXPECT_EQ(lines.back(), c.line);
    for (const std::string& line : lines)  // nothing is computed any more
      EXPECT_EQ(line.rfind("schedule next fire time is ", 0), std::string::npos) << line;
    // In the second round this also shows that the disabled entry of the first does not set the
    // timer.
    EXPECT_EQ(Nearest(), kInvalidDateTime);
    EXPECT_TRUE(Fire(Start() + kHour).empty());
    if (c.flags & flags::kDeleteWhenDone) {
      EXPECT_FALSE(Held<SecondsSchedule>(kR1, id));
    } else {
      const auto held = Held<SecondsSchedule>(kR1, id);
      ASSERT_TRUE(held);
      EXPECT_EQ(held->executionCount, 0u);
      // The whole flag word is compared: disabling adds its flag and nothing else.
      EXPECT_EQ(held->flags, flags::kDisabled);
    }
  }
  EXPECT_TRUE(set().IsModified());
}

TEST_F(ScheduleSetTest, FailedDeliveries) {
  ReceiverMap receivers(&services_.tracer);
  auto receiver = InterfacePtr<testing::CountingReceiver>::Adopt(new testing::CountingReceiver());
  // With the receiver attached, a failure counts as a failed delivery; without one the entry would
  // be parked instead.
  ASSERT_EQ(receivers.AttachReceiver(kR1, receiver.get()), results::kOk);

  // A catch-up failure does not use the count and is due again at once,
  // since its next time still counts from the (missing) last delivery.
  ASSERT_EQ(Set(kR1, 1, Seconds(60, flags::kCatchUp, 1)), results::kOk);
  // Without catch-up the count goes down and the next regular time follows.
  ASSERT_EQ(Set(kR1, 2, Seconds(60, 0, 3)), results::kOk);
  // The last execution allowed is used up by a failure as well.
  ASSERT_EQ(Set(kR1, 3, Seconds(60, 0, 1)), results::kOk);
  const auto fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 3u);
  for (const FiredSchedule& f : fired)
    ASSERT_EQ(set().ScheduleFailed(f.entry_index, receivers), results::kOk);
  EXPECT_TRUE(Has(std::string("schedule failed: {") + kR1Text + "}.1"));

  EXPECT_EQ(Held<SecondsSchedule>(kR1, 1)->executionCount, 1u);
  // From 3 to 2, and the next try is the regular one at 10:02, not a repeat of 10:01.
  EXPECT_EQ(Held<SecondsSchedule>(kR1, 2)->executionCount, 2u);
  EXPECT_EQ(FireTimeOf(kR1, 2), Start() + 2 * kMinute);
  EXPECT_EQ(Held<SecondsSchedule>(kR1, 3)->flags, flags::kDisabled);
  // One line for id 3 only; id 1 had a count of 1 as well but did not spend it.
  EXPECT_EQ(Count("schedule count exceeded: disabled"), 1);

  const auto again = Fire(Start() + kMinute);
  // Asked for the same minute again, the set hands out just the catch-up entry: id 2 waits for
  // 10:02 and id 3 is disabled.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].schedule_id, 1u);
  // The set looks the receiver up in the map but does not call it; delivery is left to its user.
  EXPECT_EQ(receiver->calls, 0);
}

TEST_F(ScheduleSetTest, ADroppedDeliveryUsesUpNothingAndFiresAgain) {
  // A one-shot schedule whose only execution must not be spent by a stop.
  ASSERT_EQ(Set(kR1, 1, Make<ExactTimeSchedule>([&](ExactTimeSchedule& s) {
                  s.exactTime = Start() + kMinute;
                  s.executionCount = 1;
                  s.timeType = 1;
                })),
            results::kOk);
  auto fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 1u);
  // Takes the handout back as if it had not happened: no execution is used and, unlike
  // ScheduleFailed, no failure is traced. For a one-shot schedule the count would otherwise fall
  // from 1 to 0 and disable it undelivered.
  ASSERT_EQ(set().ScheduleNotDelivered(fired[0].entry_index), results::kOk);
  const auto held = Held<ExactTimeSchedule>(kR1, 1);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->executionCount, 1u);
  EXPECT_EQ(held->flags, 0u);
  EXPECT_EQ(Count("schedule failed: {"), 0);
  // Still due: the next pump hands it out again.
  fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].schedule_id, 1u);
  EXPECT_EQ(set().ScheduleNotDelivered(99), results::kInvalidArgument);
}

TEST_F(ScheduleSetTest, AFailureWithoutReceiverParksUntilTheReceiverIsBack) {
  // The map stays empty, so every failure below finds no receiver.
  ReceiverMap receivers(&services_.tracer);
  ASSERT_EQ(Set(kR1, 1, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR1, 2, Seconds(60)), results::kOk);
  ASSERT_EQ(Set(kR2, 3, Seconds(60)), results::kOk);
  auto fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 3u);
  for (const FiredSchedule& f : fired)
    ASSERT_EQ(set().ScheduleFailed(f.entry_index, receivers), results::kOk);
  EXPECT_EQ(Count("schedule has no receiver: temporary disabled"), 3);
  EXPECT_EQ(Nearest(), kInvalidDateTime);
  // A parked entry does not come due by waiting, even an hour later.
  EXPECT_TRUE(Fire(Start() + kHour).empty());

  // Waking another receiver's schedules succeeds but must leave these parked.
  ASSERT_EQ(set().ReEnableSchedules(Receiver(0x03)), results::kOk);
  EXPECT_EQ(Nearest(), kInvalidDateTime);
  clock_.now = Start() + 30 * kMinute + 30 * kSecond;
  ASSERT_EQ(set().ReEnableSchedules(kR1), results::kOk);
  EXPECT_EQ(Count(std::string("schedule re-enabled: ") + kR1Text + ".1"), 1);
  EXPECT_EQ(Count(std::string("schedule re-enabled: ") + kR1Text + ".2"), 1);
  // At 10:30:30 the next regular minute is 10:31; the minutes missed while parked are not made up,
  // as these schedules lack the catch-up flag.
  EXPECT_EQ(Nearest(), Start() + 31 * kMinute);
  ASSERT_EQ(set().ReEnableSchedules(kR1), results::kOk);
  // The second call finds nothing parked, so the line count stays at 1.
  EXPECT_EQ(Count(std::string("schedule re-enabled: ") + kR1Text + ".1"), 1);

  fired = Fire(Start() + 31 * kMinute);
  // The entry of kR2 is still parked and is missing here, though its period is the same.
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].schedule_id, 1u);
  EXPECT_EQ(fired[1].schedule_id, 2u);

  // A parked entry that is removed is not woken, and its slot is no one's.
  ASSERT_EQ(set().RemoveSchedule(kR2, 3), results::kOk);
  ASSERT_EQ(set().ReEnableSchedules(kR2), results::kOk);
  EXPECT_FALSE(Has(std::string("schedule re-enabled: {02000000-0000-0000-0000-0000000000A0}.3")));
}

// ---- Conditions at delivery ----

TEST_F(ScheduleSetTest, DeliveryConditionsUseTheSchedulesOwnCalendar) {
  ZoneScope zone("Europe/Berlin");  // UTC+1 in January
  // Midnight UTC, so `day` plus n hours is n o'clock UTC and one hour later in Berlin: 21:30 UTC
  // falls into the evening window in local time but not in UTC.
  const DateTime day = Utc(2026, 1, 5, 0);
  ScheduleConditions evening;  // 22:00 for an hour
  evening.from = 22 * 3600;
  evening.duration = 3600;
  ScheduleConditions morning;  // 09:00 to 11:00, not before 12:00 of that day
  morning.from = 9 * 3600;
  morning.duration = 2 * 3600;
  // The bound lies after the window has closed for the day. At 10:00 a seconds schedule is still
  // before it and is refused, while a daily one takes the bound from midnight and passes.
  morning.scheduleFrom = Utc(2026, 1, 5, 12);
  ScheduleConditions ended = evening;
  // The rule ends at 21:00 UTC. At 22:30 the time of day fits but the end is past, which is
  // answered with kNotMatched and not with the kFalse of a time merely outside the window.
  ended.scheduleTo = day + 21 * kHour;
  const struct {
    const char* what;
    std::uint32_t kind;  // 0 seconds, 1 daily
    std::uint32_t time_type;
    ScheduleConditions conditions;
    DateTime now;
    result_t expected;
  } cases[] = {
      {"no conditions", 0, 0, ScheduleConditions{}, day, results::kOk},
      {"local, 22:30 local", 0, 0, evening, day + 21 * kHour + 30 * kMinute, results::kOk},
      {"local, 21:30 local", 0, 0, evening, day + 20 * kHour + 30 * kMinute, results::kFalse},
      {"UTC, 21:30 UTC", 0, 1, evening, day + 21 * kHour + 30 * kMinute, results::kFalse},
      {"UTC, 22:30 UTC", 0, 1, evening, day + 22 * kHour + 30 * kMinute, results::kOk},
      {"past the end", 0, 1, ended, day + 22 * kHour + 30 * kMinute, results::kNotMatched},
      // Daily rules count the date bounds from the start of their days.
      {"daily, before the first day's bound", 1, 1, morning, day + 10 * kHour, results::kOk},
      {"seconds, before the first day's bound", 0, 1, morning, day + 10 * kHour, results::kFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new set for each case, so the record under test is in slot 0.
    ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
    const AnyObjectPtr record = c.kind == 0 ? Make<SecondsSchedule>([&](SecondsSchedule& r) {
      r.periodInSeconds = 60;
      r.timeType = c.time_type;
      r.conditions = c.conditions;
    })
                                            : Make<DailySchedule>([&](DailySchedule& r) {
                                                r.periodInDays = 1;
                                                r.timeOfDay = 10 * 3600;
                                                r.timeType = c.time_type;
                                                r.conditions = c.conditions;
                                              });
    ASSERT_EQ(s.SetSchedule(kR1, 1, record), results::kOk);
    // The time to judge is passed in, so the fixture's clock need not move.
    EXPECT_EQ(s.CheckFiredScheduleConditions(0, c.now), c.expected);
  }
  ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
  // An index beyond the slots is a wrong argument; further down the slot exists but its schedule
  // has been removed, which is kNotFound.
  EXPECT_EQ(s.CheckFiredScheduleConditions(0, clock_.now), results::kInvalidArgument);
  ASSERT_EQ(s.SetSchedule(kR1, 1, Seconds(60)), results::kOk);
  ASSERT_EQ(s.RemoveSchedule(kR1, 1), results::kOk);
  EXPECT_EQ(s.CheckFiredScheduleConditions(0, clock_.now), results::kNotFound);
}

// ---- Local time shifts ----

TEST_F(ScheduleSetTest, AShiftOfLocalTimeRecomputesTheLocalEntries) {
  // Due at 12:00 on each of the seven days (0x7F sets all their bits), counted in local time for
  // type 0 and in UTC for type 1.
  const auto weekly = [&](std::uint32_t time_type) {
    return Make<WeeklySchedule>([&](WeeklySchedule& s) {
      s.weekDays = 0x7F;
      s.timeOfDay = 12 * 3600;
      s.timeType = time_type;
    });
  };
  ASSERT_EQ(Set(kR1, 1, weekly(0)), results::kOk);
  ASSERT_EQ(Set(kR1, 2, weekly(1)), results::kOk);
  // The zone is still UTC here, so the two kinds agree on 12:00, two hours after the start.
  EXPECT_EQ(FireTimeOf(kR1, 1), Start() + 2 * kHour);
  EXPECT_EQ(FireTimeOf(kR1, 2), Start() + 2 * kHour);

  ZoneScope::Use("Europe/Berlin");
  // The set notices the new zone during this call, before it looks for due entries. Nothing is due
  // at 10:00 either way.
  EXPECT_TRUE(Fire(Start()).empty());
  EXPECT_EQ(Count("local time has shifted: 0 -> 36000000000"), 1);
  EXPECT_EQ(FireTimeOf(kR1, 1), Start() + kHour);  // 12:00 in Berlin
  // The UTC entry must stay where it was, and the nearest time moves to the local one.
  EXPECT_EQ(FireTimeOf(kR1, 2), Start() + 2 * kHour);
  EXPECT_EQ(Nearest(), Start() + kHour);
  EXPECT_TRUE(Fire(Start()).empty());
  // The new offset is remembered, so a second call in the same zone reports no shift.
  EXPECT_EQ(Count("local time has shifted: 0 -> 36000000000"), 1);

  // Removing, even nothing, looks for a shift as well.
  ZoneScope::Use("America/New_York");
  ASSERT_EQ(set().RemoveSchedule(kR2, 9), results::kOk);
  EXPECT_EQ(Count("local time has shifted: 36000000000 -> 18446743893709551616"), 1);
  // Noon at UTC-5 is 17:00 UTC, seven hours after the start. That puts the UTC entry at 12:00 in
  // front again.
  EXPECT_EQ(FireTimeOf(kR1, 1), Start() + 7 * kHour);  // 12:00 in New York
  EXPECT_EQ(Nearest(), Start() + 2 * kHour);
}

// ---- Slots ----

TEST_F(ScheduleSetTest, ADeletedSlotIsReusedOnceItsRemovalIsSaved) {
  ASSERT_EQ(Set(kR1, 1, Seconds(60)), results::kOk);  // slot 0
  ASSERT_EQ(Set(kR1, 2, Seconds(60)), results::kOk);  // slot 1
  ASSERT_EQ(set().RemoveSchedule(kR1, 1), results::kOk);
  // Unsaved, slot 0 still stands for the stored schedule 1.
  ASSERT_EQ(Set(kR1, 3, Seconds(60)), results::kOk);  // slot 2
  // Once the stored set no longer has schedule 1, slot 0 has nothing left to stand for and may be
  // given away.
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  ASSERT_EQ(Set(kR1, 4, Seconds(60)), results::kOk);  // slot 0 again

  auto fired = Fire(Start() + kMinute);
  ASSERT_EQ(fired.size(), 3u);
  // Due entries come out in slot order, not in the order they were set: id 4 in slot 0 precedes 2
  // and 3.
  EXPECT_EQ(fired[0].entry_index, 0u);
  EXPECT_EQ(fired[0].schedule_id, 4u);
  EXPECT_EQ(fired[1].schedule_id, 2u);
  EXPECT_EQ(fired[2].schedule_id, 3u);

  // A slot whose delivery is not booked yet keeps its index, saved or not.
  ASSERT_EQ(set().RemoveSchedule(kR1, 2), results::kOk);
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  // Slot 1 is passed over in spite of the save, so the set grows by slot 3.
  ASSERT_EQ(Set(kR1, 5, Seconds(60)), results::kOk);  // slot 3
  const std::size_t before = Lines().size();
  // The late booking is accepted, since its caller cannot know of the removal, but it changes no
  // schedule and traces nothing.
  ASSERT_EQ(set().ScheduleDone(1, clock_.now), results::kOk);  // nothing left to book
  for (const std::string& line : LinesFrom(before))
    EXPECT_EQ(line.rfind("schedule done: ", 0), std::string::npos) << line;
  ASSERT_EQ(set().ScheduleDone(0, clock_.now), results::kOk);
  ASSERT_EQ(set().ScheduleDone(2, clock_.now), results::kOk);
  // By now the handout of slot 1 is booked and its removal saved, and the next new schedule gets
  // it.
  ASSERT_EQ(Save(set(), "a.xml"), results::kOk);
  ASSERT_EQ(Set(kR1, 6, Seconds(60)), results::kOk);  // slot 1

  fired = Fire(Start() + 2 * kMinute);
  // Slots 0 to 3 now hold ids 4, 6, 3 and 5, and all of them are due at 10:02.
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[1].entry_index, 1u);
  EXPECT_EQ(fired[1].schedule_id, 6u);
  EXPECT_EQ(fired[3].entry_index, 3u);
  EXPECT_EQ(fired[3].schedule_id, 5u);
}

}  // namespace
}  // namespace zun::scheduler
