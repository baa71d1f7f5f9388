// The scheduler's store of schedules: every entry with its run-time times and
// marks. It hands out the due entries, books deliveries and failures, keeps
// the nearest fire time for the scheduler's timer, notices shifts of local
// time against UTC, and loads and saves the entries under the node
// "schedules" of a storage. One recursive lock serialises every operation.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/system/scheduler.h"
#include "zun/system/trace.h"
#include "zun/source/scheduler/schedules/time_source.h"

namespace zun::scheduler {

class ReceiverMap;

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

  ReceiverId receiver() const noexcept { return ReceiverId::From(stored.schedule.scheduleReceiverId); }
  std::uint32_t schedule_id() const noexcept { return stored.schedule.scheduleId; }
  // Null for a slot without a record.
  const ScheduleBase* schedule() const noexcept { return stored.schedule.schedule.get<ScheduleBase>(); }
  bool has(std::uint32_t mark) const noexcept { return (marks & mark) != 0; }
  // Neither deleted, fired, temporarily disabled nor disabled.
  bool eligible() const noexcept {
    return !has(entry_marks::kDeleted | entry_marks::kFired | entry_marks::kTemporarilyDisabled |
                entry_marks::kDisabled);
  }
};

// What GetFiredSchedules hands out; the scheduler passes it on unchanged.
struct FiredSchedule {
  std::uint32_t entry_index = 0;
  ReceiverId receiver;
  std::uint32_t schedule_id = 0;
  DateTime time = kInvalidDateTime;  // for the caller's use
};

// The state of the set that the fire-time rules read and change.
struct FireTimeContext {
  TimeSource* time = nullptr;
  ITracer* tracer = nullptr;
  DateTime start_time = kInvalidDateTime;
  DateTime nearest_fire_time = kInvalidDateTime;
  bool modified = false;
};

class ScheduleSet {
 public:
  ScheduleSet(ITracer* tracer, IAllocator* allocator, TimeSource& time = SystemTimeSource());
  ~ScheduleSet();
  ScheduleSet(const ScheduleSet&) = delete;
  ScheduleSet& operator=(const ScheduleSet&) = delete;

  // 0x8000004C for a missing storage or serializer (the set stays empty).
  result_t LoadFromStorage(data_storage::IStorageNode* storage,
                           data_storage::IStorageSerializer* serializer);
  // Writes the entries when the set is modified, then flushes. The stored
  // form is replaced only when the new one was written completely.
  result_t SaveToStorage(data_storage::IStorageNode* storage,
                         data_storage::IStorageSerializer* serializer);

  result_t SetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                       const AnyObject& schedule);
  result_t RemoveSchedule(const ReceiverId& receiver, std::uint32_t schedule_id);
  result_t GetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule);
  result_t GetSchedules(const ReceiverId& receiver, std::vector<ScheduleDescriptor>* schedules);

  result_t GetFiredSchedules(DateTime now, std::vector<FiredSchedule>* fired);
  result_t ScheduleDone(std::uint32_t entry_index, DateTime delivery_time);
  result_t ScheduleFailed(std::uint32_t entry_index, ReceiverMap& receivers);
  result_t GetNearestFireTime(DateTime* nearest);
  result_t ReEnableSchedules(const ReceiverId& receiver);
  // 0, 1 or 0x8000004A, as AdjustTimeToConditions on the entry's conditions.
  result_t CheckFiredScheduleConditions(std::uint32_t entry_index, DateTime now);
  bool IsModified();

  // The clock and generator the set and its rules use.
  TimeSource& time() const noexcept { return *context_.time; }

 private:
  // ... implementation state ...
  std::recursive_mutex lock_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  FireTimeContext context_;
  std::int64_t local_offset_ = 0;
  std::uint32_t no_receiver_count_ = 0;
  std::vector<ScheduleSlot> slots_;
};

}  // namespace zun::scheduler
