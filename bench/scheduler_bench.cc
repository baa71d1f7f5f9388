// The fire-time computation of each schedule kind, typical and worst case,
// against libical's RRULE iteration of the same rule (a new iterator started
// at "now" and stepped to the first occurrence after it); the seconds kind's
// worst case also as the plain walk it replaces. Then SetSchedule of 100,000
// schedules through the schedule set against libical parsing 100,000 RRULEs
// and finding each one's first occurrence.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "zun/data_storage/date_time.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"
#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/system/scheduler.h"
#include "zun/source/scheduler/set/schedule_set.h"

namespace {

using zun::DateTime;

// DateTime counts ticks of 100 ns, so a second is 10,000,000 of them. The 64-bit type matters: one
// hour is already 36,000,000,000 ticks.
constexpr std::uint64_t kSecond = 10'000'000;
// Bits 0 to 30 stand for days 1 to 31 of the month. With all 31 set, the day of the month
// restricts nothing.
constexpr std::uint32_t kEveryDay = 0x7FFFFFFF;

DateTime Utc(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h = 0,
             std::uint16_t mi = 0, std::uint16_t s = 0, std::uint16_t ms = 0) {
  return zun::datetime::DateTime::FromSystemTime({y, mo, 0, d, h, mi, s, ms}).value();
}

// TZ is process-wide and stays set after a benchmark ends, so each benchmark that runs our code
// sets its own zone first. tzset makes the C library take up the new value.
void UseZone(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

// A clock that stands still.
class StillTime final : public zun::scheduler::TimeSource {
 public:
  DateTime Now() noexcept override { return now; }
  // A constant, so that a computation drawing on it gives the same result on each run.
  std::uint32_t Random() noexcept override { return 16384; }
  DateTime now = 0;
};

// Monday 2026-01-05 10:00 UTC; the computations run 2 h 35 min later.
const DateTime kStart = Utc(2026, 1, 5, 10);
// Past 10:00 and off the whole minute, so the 10:00 rules cannot fire today and the 60-second rule
// has to round up, to 12:35:00.
const DateTime kNow = Utc(2026, 1, 5, 12, 34, 56, 789);

zun::testing::TestAllocator& Allocator() {
  // Static, so that it outlives the records the benchmarks make with it.
  static zun::testing::TestAllocator allocator;
  return allocator;
}

// Creates a T inside the record and lets setup fill it in place. The rules pass time_type 1 for
// UTC and 0 for local time. T has to be named by the caller, since it cannot be deduced from a
// lambda.
template <class T>
zun::AnyObjectPtr Make(std::uint32_t time_type, const std::function<void(T&)>& setup) {
  zun::AnyObjectPtr record;
  T* s = record.Create<T>(zun::DescriptorOf<T>(), &Allocator());
  s->timeType = time_type;
  setup(*s);
  return record;
}

// One schedule in both notations: make builds a new record for our side, and rrule is the text
// libical parses. The two must describe the same occurrences, or the comparison means nothing.
struct Rule {
  const char* name;
  const char* zone;
  std::function<zun::AnyObjectPtr()> make;
  const char* rrule;  // null: no peer
  // In the mix of the 100,000-schedule runs. The seconds kind's worst case is
  // not: libical needs seconds for each one.
  bool in_mix = true;
};

const std::vector<Rule>& Rules() {
  using zun::ScheduleConditions;
  static const std::vector<Rule> rules = {
      {"seconds/60s", "UTC",
       [] { return Make<zun::SecondsSchedule>(1, [](auto& s) { s.periodInSeconds = 60; }); },
       "FREQ=SECONDLY;INTERVAL=60"},
      {"seconds/1s_window_on_a_sunday_31st", "UTC",
       [] {
         return Make<zun::SecondsSchedule>(1, [](auto& s) {
           s.periodInSeconds = 1;
           // A 60-second window from 36000 s (10:00), on weekday bit 6 (Sunday, Monday being bit
           // 0) and day bit 30 (the 31st). From kNow the first such day is 31 May 2026, about 12.6
           // million one-second periods ahead.
           s.conditions = ScheduleConditions{36000, 60, 0x40, 1u << 30, 0, 0};
         });
       },
       "FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=SU;BYHOUR=10;BYMINUTE=0", false},
      {"seconds/1s_window_on_a_sunday_31st_local", "Europe/Berlin",
       [] {
         return Make<zun::SecondsSchedule>(0, [](auto& s) {
           s.periodInSeconds = 1;
           // The same window in local time. Berlin is at UTC+1 at kNow but at UTC+2 on 31 May, so
           // 10:00 there is 08:00 UTC and the search crosses a clock change.
           s.conditions = ScheduleConditions{36000, 60, 0x40, 1u << 30, 0, 0};
         });
       },
       nullptr},
      {"daily/10:00", "UTC",
       [] {
         return Make<zun::DailySchedule>(1, [](auto& s) {
           s.periodInDays = 1;
           s.timeOfDay = 36000;
         });
       },
       "FREQ=DAILY;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"daily/10:00_weekends_only", "UTC",
       [] {
         return Make<zun::DailySchedule>(1, [](auto& s) {
           s.periodInDays = 1;
           s.timeOfDay = 36000;
           // 0x60 is Saturday and Sunday, and the window covers the whole day. The daily times
           // from Tuesday to Friday are refused, which leaves Saturday 10 January at 10:00.
           s.conditions = ScheduleConditions{0, 86400, 0x60, kEveryDay, 0, 0};
         });
       },
       "FREQ=DAILY;BYDAY=SA,SU;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"weekly/workdays_10:00", "UTC",
       [] {
         return Make<zun::WeeklySchedule>(1, [](auto& s) {
           // Bits 0 to 4, Monday to Friday, so the next time is Tuesday 6 January at 10:00.
           s.weekDays = 0x1F;
           s.timeOfDay = 36000;
         });
       },
       "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"weekly/workdays_10:00_local", "Europe/Berlin",
       [] {
         return Make<zun::WeeklySchedule>(0, [](auto& s) {
           s.weekDays = 0x1F;
           s.timeOfDay = 36000;
         });
       },
       nullptr},
      {"weekly/monday_that_is_a_1st", "UTC",
       [] {
         return Make<zun::WeeklySchedule>(1, [](auto& s) {
           s.weekDays = 0x01;
           s.timeOfDay = 36000;
           // The weekday comes from weekDays, so here all seven are allowed and only day bit 0,
           // the 1st, restricts. The first Monday that is a 1st is 1 June 2026. The RRULE is
           // MONTHLY because BYMONTHDAY does not go with WEEKLY.
           s.conditions = ScheduleConditions{0, 86400, 0x7F, 1, 0, 0};
         });
       },
       "FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"monthly/15th", "UTC",
       [] {
         return Make<zun::MonthlySchedule>(1, [](auto& s) {
           s.monthDays = 1u << 14;
           s.timeOfDay = 36000;
         });
       },
       "FREQ=MONTHLY;BYMONTHDAY=15;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"monthly/31st_on_a_sunday", "UTC",
       [] {
         return Make<zun::MonthlySchedule>(1, [](auto& s) {
           s.monthDays = 1u << 30;
           s.timeOfDay = 36000;
           // The 31st comes from monthDays, and the condition adds only Sunday. 31 January is a
           // Saturday and 31 March a Tuesday, so the answer is 31 May.
           s.conditions = ScheduleConditions{0, 86400, 0x40, kEveryDay, 0, 0};
         });
       },
       "FREQ=MONTHLY;BYMONTHDAY=31;BYDAY=SU;BYHOUR=10;BYMINUTE=0;BYSECOND=0"},
      {"exact_time", "UTC",
       [] {
         return Make<zun::ExactTimeSchedule>(1, [](auto& s) { s.exactTime = Utc(2026, 2, 1); });
       },
       nullptr},
      {"on_start", "UTC",
       [] { return Make<zun::OnStartSchedule>(1, [](auto& s) { s.delayInSeconds = 30; }); },
       nullptr},
  };
  return rules;
}

void Ours(benchmark::State& state, const Rule& rule) {
  UseZone(rule.zone);
  StillTime time;
  time.now = kNow;
  zun::scheduler::FireTimeContext set{&time, nullptr, kStart, zun::kInvalidDateTime, false};
  zun::scheduler::ScheduleSlot slot;
  // Made once outside the loop, so the timing covers the computation and not the building of the
  // record.
  slot.stored.schedule.schedule = rule.make();
  for (auto _ : state) {
    // The slot and the context are reused, so both fields are put back to let each round start
    // from the same state. The check after the loop therefore sees the marks of the last round
    // only.
    slot.marks = 0;
    set.nearest_fire_time = zun::kInvalidDateTime;
    zun::scheduler::ComputeNextFireTime(set, slot);
    benchmark::DoNotOptimize(slot.fire_time);
  }
  if (slot.marks != 0) state.SkipWithError("no next time");
}

// The seconds kind's conditions case stepped one period at a time.
void OursWalk(benchmark::State& state, const Rule& rule) {
  UseZone(rule.zone);
  const zun::AnyObjectPtr record = rule.make();
  // The record must hold a SecondsSchedule, which is why only rules of that kind are registered
  // with this function.
  const auto& s = *record.get<zun::SecondsSchedule>();
  // With a 1 s period counted from 10:00:00, the first grid point after 12:34:56.789 is 12:34:57.
  // It is computed once, so only the walk is timed.
  const DateTime first =
      zun::scheduler::GridAfter(kNow, kStart, std::uint64_t{s.periodInSeconds} * kSecond, kNow);
  DateTime found = 0;
  for (auto _ : state) {
    // The walk is bounded at 367 days past kNow, more than a leap year, and the match on 31 May
    // lies well within that.
    found = zun::scheduler::detail::WalkToMatch(
        s, first, std::uint64_t{s.periodInSeconds} * kSecond, kNow + 367ull * 86400 * kSecond);
    benchmark::DoNotOptimize(found);
  }
  if (found == zun::kInvalidDateTime) state.SkipWithError("no next time");
}

// Starts from the null time so that the fields not set here hold defined values. Milliseconds are
// dropped: kNow becomes 12:34:56.
icaltimetype IcalUtc(DateTime t) {
  const zun::datetime::SystemTime f = zun::datetime::DateTime(t).ToSystemTime();
  icaltimetype time = icaltime_null_time();
  time.year = f.year;
  time.month = f.month;
  time.day = f.day;
  time.hour = f.hour;
  time.minute = f.minute;
  time.second = f.second;
  time.zone = icaltimezone_get_utc_timezone();
  return time;
}

// The first occurrence after `now` of the rule started at `start`.
icaltimetype IcalNext(const icalrecurrencetype& rule, icaltimetype start, icaltimetype now) {
  icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
  icaltimetype t = icaltime_null_time();
  // A rule libical cannot iterate gives the null time, the same answer as a rule with no further
  // occurrence.
  if (!it) return t;
  // Jumps close to now instead of stepping up from start, while start still anchors the rule's
  // intervals. The loop below passes over occurrences at or before now, so the result is strictly
  // later.
  icalrecur_iterator_set_start(it, now);
  do {
    t = icalrecur_iterator_next(it);
  } while (!icaltime_is_null_time(t) && icaltime_compare(t, now) <= 0);
  icalrecur_iterator_free(it);
  return t;
}

// Needs a rule with a non-null rrule. The text is parsed once before the loop, so only creating
// and stepping the iterator is timed.
void Ical(benchmark::State& state, const Rule& rule) {
  const icalrecurrencetype recur = icalrecurrencetype_from_string(rule.rrule);
  const icaltimetype start = IcalUtc(kStart), now = IcalUtc(kNow);
  icaltimetype t = icaltime_null_time();
  for (auto _ : state) {
    t = IcalNext(recur, start, now);
    benchmark::DoNotOptimize(t);
  }
  if (icaltime_is_null_time(t)) state.SkipWithError("no next time");
  // Shows the occurrence found beside the timing, so that a wrong rule text is noticed.
  state.SetLabel(icaltime_as_ical_string(t));
}

// A multiple of 100, so in SetSchedules each of the 100 receivers gets the ids 0 to 999.
constexpr int kSchedules = 100'000;

void SetSchedules(benchmark::State& state) {
  UseZone("UTC");
  std::vector<zun::AnyObjectPtr> records;
  for (const Rule& rule : Rules()) {
    if (rule.rrule && rule.in_mix) records.push_back(rule.make());
  }
  for (auto _ : state) {
    // Only the SetSchedule calls are meant to be timed. The inner block destroys the set while the
    // clock is stopped, and the tracer and time source, declared outside it, outlive the set.
    // Timing has to run again before the iteration ends.
    state.PauseTiming();
    zun::testing::TestTracer tracer;
    tracer.set_max_level(0);
    StillTime time;
    time.now = kNow;
    {
      zun::scheduler::ScheduleSet set(&tracer, &Allocator(), time);
      state.ResumeTiming();
      for (int i = 0; i < kSchedules; ++i) {
        zun::ReceiverId receiver;
        // The pair of i % 100 and i / 100 is different for each i, so no call replaces an earlier
        // schedule. For i = 250 it is receiver 50, id 2 and record 250 % 7 = 5, the monthly/15th
        // rule.
        receiver.bytes[0] = static_cast<std::uint8_t>(i % 100);
        set.SetSchedule(receiver, static_cast<std::uint32_t>(i / 100),
                        records[static_cast<std::size_t>(i) % records.size()]);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSchedules);
}

void IcalParseAndFirst(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const Rule& rule : Rules()) {
    if (rule.rrule && rule.in_mix) texts.emplace_back(rule.rrule);
  }
  const icaltimetype start = IcalUtc(kStart), now = IcalUtc(kNow);
  for (auto _ : state) {
    for (int i = 0; i < kSchedules; ++i) {
      // Parsing sits inside the loop because it is part of what is measured. The texts follow the
      // same filter and order as the records in SetSchedules, so the i-th schedule is the same
      // rule on both sides.
      const icalrecurrencetype recur =
          icalrecurrencetype_from_string(texts[static_cast<std::size_t>(i) % texts.size()].c_str());
      benchmark::DoNotOptimize(IcalNext(recur, start, now));
    }
  }
  state.SetItemsProcessed(state.iterations() * kSchedules);
}

// The value is not needed; its initializer registers the benchmarks before main runs. Rules() is a
// function with a static inside, so the table is ready whenever this asks for it.
const bool kRegistered = [] {
  for (const Rule& rule : Rules()) {
    benchmark::RegisterBenchmark((std::string("next_fire/zun/") + rule.name).c_str(), Ours, rule);
    if (rule.rrule) {
      benchmark::RegisterBenchmark((std::string("next_fire/libical/") + rule.name).c_str(), Ical,
                                   rule);
    }
  }
  for (const Rule& rule : Rules()) {
    // Tests for a prefix: it matches both 1-second window rules but not seconds/60s.
    if (std::string(rule.name).rfind("seconds/1s", 0) == 0) {
      benchmark::RegisterBenchmark((std::string("next_fire/zun_plain_walk/") + rule.name).c_str(),
                                   OursWalk, rule)
          ->Iterations(2)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // One iteration already sets 100,000 schedules, so a single one is enough, and the reported time
  // is for the whole batch.
  benchmark::RegisterBenchmark("set_100000/zun/ScheduleSet::SetSchedule", SetSchedules)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("set_100000/libical/parse_and_first_occurrence", IcalParseAndFirst)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
