/*
 * Builds the trace text of schedule records, receiver ids and times, returning new strings and
 * keeping no state. ScheduleText tries the kinds in turn, prints the matching kind's own fields
 * and appends CommonText, which nests the conditions and, through DateTimeText, their date bounds.
 * A record's time type picks local time or UTC for the dates printed with it, while fire times are
 * printed in UTC.
 */
#include "zun/source/scheduler/schedules/schedule_text.h"

#include <cinttypes>
#include <cstdio>

#include "zun/data_storage/date_time.h"
#include "zun/data_storage/local_time.h"
#include "zun/source/scheduler/schedules/schedule_kind.h"

namespace zun::scheduler {
namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
  // Callers keep each formatted piece under 160 characters and join longer forms from several
  // pieces. A negative result, which snprintf gives on an encoding error, becomes an empty string.
  char buffer[160];
  const int length = std::snprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Hours are not reduced to a day: 90000 prints 25:0:0.
std::string TimeOfDayText(std::uint32_t t) {
  // Fields are not padded: 25203 prints 7:0:3.
  return Format("%u:%u:%u", t / 3600, t / 60 % 60, t % 60);
}

// Dates in local time for time type 0, in UTC otherwise.
std::string ConditionsText(const ScheduleConditions& c, std::uint32_t time_type) {
  // A zero duration means no conditions, as in the fire-time rules, so the other fields are left
  // out even when filled.
  if (c.duration == 0) return "<not set>";
  const bool utc = time_type != 0;
  return Format("{from: %u, duration: %u, week days: 0x%x, month days: 0x%x, from date: ", c.from,
                c.duration, static_cast<unsigned>(c.weekDays), c.monthDays) +
         DateTimeText(c.scheduleFrom, utc) + ", to date: " + DateTimeText(c.scheduleTo, utc) + "}";
}

std::string CommonText(const ScheduleBase& s) {
  return Format("{flags: 0x%x, count: %u, postpone: %u, time type: %d, conditions: ", s.flags,
                s.executionCount, s.postponeTime, static_cast<std::int32_t>(s.timeType)) +
         ConditionsText(s.conditions, s.timeType) + "}";
}

}  // namespace

std::string ReceiverIdText(const ReceiverId& id) {
  const std::uint8_t* b = id.bytes;
  return Format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
}

std::string DateTimeText(DateTime time, bool utc) {
  // Zero is tested first because the conditions use it for an open date bound.
  if (time == 0) return "<not set>";
  if (time > datetime::DateTime::kMaxConvertible) return "<not valid>";
  unsigned year, month, day, hour, minute, second, millisecond;
  // A conversion that throws becomes text, so the rest of the record still reaches the trace.
  try {
    if (utc) {
      const datetime::SystemTime f = datetime::DateTime(time).ToSystemTime();
      year = f.year, month = f.month, day = f.day, hour = f.hour, minute = f.minute,
      second = f.second, millisecond = f.millisecond;
    } else {
      const datetime::DateTimeParts p = datetime::ToLocalParts(datetime::DateTime(time));
      // Local parts count months from 0, unlike the UTC branch: January arrives as 0 and prints as
      // 01.
      year = p.year, month = p.month + 1u, day = p.day, hour = p.hour, minute = p.minute,
      second = p.second, millisecond = p.millisecond;
    }
  } catch (...) {
    return "<not valid>";
  }
  return Format("%u.%02u.%u %02u:%02u:%02u.%03u%s", day, month, year, hour, minute, second,
                millisecond, utc ? " GMT" : " ");
}

std::string FireTimeText(DateTime time) {
  return time == kInvalidDateTime ? std::string("<not valid>") : DateTimeText(time, true);
}

std::string ScheduleText(const AnyObject& schedule) {
  // ScheduleAs matches both serialization id and size, so a record of another type under a known
  // id falls through to the end.
  if (const auto* s = ScheduleAs<SecondsSchedule>(schedule))
    return Format("SecondsSchedule{period: %usec. ", s->periodInSeconds) + CommonText(*s) + "}";
  if (const auto* s = ScheduleAs<DailySchedule>(schedule)) {
    return Format("DailySchedule{period: %udays, time: ", s->periodInDays) +
           TimeOfDayText(s->timeOfDay) + " " + CommonText(*s) + "}";
  }
  if (const auto* s = ScheduleAs<WeeklySchedule>(schedule)) {
    return Format("WeeklySchedule{week days: 0x%xdays, time: ",
                  static_cast<unsigned>(s->weekDays)) +
           TimeOfDayText(s->timeOfDay) + " " + CommonText(*s) + "}";
  }
  if (const auto* s = ScheduleAs<MonthlySchedule>(schedule)) {
    return Format("MonthlySchedule{month days: 0x%xdays, time: ", s->monthDays) +
           TimeOfDayText(s->timeOfDay) + " " + CommonText(*s) + "}";
  }
  if (const auto* s = ScheduleAs<ExactTimeSchedule>(schedule)) {
    // The exact time follows the record's time type, so it reads in the same zone as the condition
    // dates after it.
    return "ExactTimeSchedule{exact time: " + DateTimeText(s->exactTime, s->timeType != 0) + " " +
           CommonText(*s) + "}";
  }
  if (const auto* s = ScheduleAs<OnStartSchedule>(schedule))
    return Format("OnStartSchedule{delay: %usec. ", s->delayInSeconds) + CommonText(*s) + "}";
  // Any other kind still has the common part, when there is a record.
  std::string text = "<unknown schedule type>";
  // An empty holder yields null here and prints only the unknown-type text.
  if (const ScheduleBase* common = CommonPartOf(schedule)) text += CommonText(*common);
  return text;
}

}  // namespace zun::scheduler
