// One entry of the schedule set as the fire-time rules see it, and the state
// of the set they read and change.
#pragma once

#include <cstdint>

#include "zun/serialization/schedule_types.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/system/scheduler.h"
#include "zun/rtl/trace.h"

namespace zun::scheduler {

// Marks of an entry.
namespace entry_marks {
inline constexpr std::uint32_t kDeleted = 0x01;
inline constexpr std::uint32_t kFired = 0x02;
inline constexpr std::uint32_t kTemporarilyDisabled = 0x04;
inline constexpr std::uint32_t kNoReceiver = 0x08;
inline constexpr std::uint32_t kModified = 0x10;
inline constexpr std::uint32_t kDisabled = 0x20;
}  // namespace entry_marks

// One slot of the set. Its index is its position and never changes.
struct ScheduleSlot {
  ScheduleEntry stored;  // ids, the set's own copy of the record, lastDeliveryTimeForStorage
  DateTime next_time = kInvalidDateTime;
  DateTime fire_time = kInvalidDateTime;  // next time plus postponement
  DateTime last_delivery = kInvalidDateTime;
  std::uint32_t marks = 0;

  ReceiverId receiver() const noexcept {
    return ReceiverId::From(stored.schedule.scheduleReceiverId);
  }
  std::uint32_t schedule_id() const noexcept { return stored.schedule.scheduleId; }
  // Null for a slot without a record.
  const ScheduleBase* schedule() const noexcept {
    return stored.schedule.schedule.get<ScheduleBase>();
  }
  bool has(std::uint32_t mark) const noexcept { return (marks & mark) != 0; }
  // Neither deleted, fired, temporarily disabled nor disabled.
  bool eligible() const noexcept {
    return !has(entry_marks::kDeleted | entry_marks::kFired | entry_marks::kTemporarilyDisabled |
                entry_marks::kDisabled);
  }
};

// The state of the set that the fire-time rules read and change.
struct FireTimeContext {
  TimeSource* time = nullptr;
  ITracer* tracer = nullptr;
  DateTime start_time = kInvalidDateTime;
  DateTime nearest_fire_time = kInvalidDateTime;
  bool modified = false;
};

}  // namespace zun::scheduler
