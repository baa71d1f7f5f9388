// The scheduler's stored records, as the preset registries describe them:
// conditions, the schedule kinds (a ScheduleBase followed by the kind's own
// fields), the schedule with its address and the stored entry. Times are
// DateTime values: 100 ns units since 1601-01-01 UTC, 0 not set, all ones
// invalid.
#pragma once

#include <cstdint>

#include "zun/serialization/any_object.h"
#include "zun/serialization/describe.h"

namespace zun {

using DateTime = std::uint64_t;
inline constexpr DateTime kInvalidDateTime = ~DateTime{0};

struct ScheduleConditions {
  std::uint32_t from = 0;      // daily window start, seconds after midnight
  std::uint32_t duration = 0;  // 0: the conditions are not set
  std::uint8_t weekDays = 0x7F;
  std::uint32_t monthDays = 0x7FFFFFFF;
  DateTime scheduleFrom = 0;
  DateTime scheduleTo = 0;
};
static_assert(sizeof(ScheduleConditions) == 32);

struct ScheduleBase {
  virtual ~ScheduleBase() = default;
  std::uint32_t flags = 0;
  std::uint32_t executionCount = 0;
  std::uint32_t postponeTime = 0;  // milliseconds
  ScheduleConditions conditions;
  std::uint32_t timeType = 0;  // 0 local time, else UTC
};

struct SecondsSchedule : ScheduleBase {
  std::uint32_t periodInSeconds = 0;
};
struct DailySchedule : ScheduleBase {
  std::uint32_t periodInDays = 0;
  std::uint32_t timeOfDay = 0;
};
struct WeeklySchedule : ScheduleBase {
  std::uint8_t weekDays = 0;
  std::uint32_t timeOfDay = 0;
};
struct MonthlySchedule : ScheduleBase {
  std::uint32_t monthDays = 0;
  std::uint32_t timeOfDay = 0;
};
struct ExactTimeSchedule : ScheduleBase {
  DateTime exactTime = 0;
};
struct OnStartSchedule : ScheduleBase {
  std::uint32_t delayInSeconds = 0;
};

struct ScheduleDescriptor {
  std::uint8_t scheduleReceiverId[16] = {};  // a GUID in memory order
  std::uint32_t scheduleId = 0;
  AnyObjectPtr schedule;      // a ScheduleBase kind
  DateTime nextFireTime = 0;  // not stored
};

struct ScheduleEntry {
  ScheduleDescriptor schedule;
  // Not stored.
  DateTime times[3] = {kInvalidDateTime, kInvalidDateTime, kInvalidDateTime};
  DateTime lastDeliveryTimeForStorage = 0;
  std::uint8_t flag = 0;
};

struct SchedulerSettings {
  bool asyncConcurrentSchedulesProcessing = false;
};
static_assert(sizeof(SchedulerSettings) == 1);

ZUN_DECLARE_SERIALIZABLE(ScheduleConditions, 0xe3e842c7)
ZUN_DECLARE_SERIALIZABLE(ScheduleBase, 0xa27cc0f9)
ZUN_DECLARE_SERIALIZABLE(DailySchedule, 0x8afdef28)
ZUN_DECLARE_SERIALIZABLE(ExactTimeSchedule, 0x5aaf69c8)
ZUN_DECLARE_SERIALIZABLE(MonthlySchedule, 0xa8860bae)
ZUN_DECLARE_SERIALIZABLE(OnStartSchedule, 0x6e3fbe91)
ZUN_DECLARE_SERIALIZABLE(SecondsSchedule, 0x874a7faa)
ZUN_DECLARE_SERIALIZABLE(WeeklySchedule, 0xd6426858)
ZUN_DECLARE_SERIALIZABLE(ScheduleDescriptor, 0x141c3d6c)
ZUN_DECLARE_SERIALIZABLE(ScheduleEntry, 0xd5974e38)
ZUN_DECLARE_SERIALIZABLE(SchedulerSettings, 0xfa494d3a)

}  // namespace zun
