// The scheduler (class 0xa762e747): components attach receivers under
// 16-byte receiver ids and set schedules (schedule_types.h) under a receiver
// id and a 32-bit schedule id; the scheduler fires each schedule at its times
// on the framework's timer and calls the receiver with the schedule id. The
// schedules live in the host's persistent storage and survive restarts.
//
// Deliveries run on the pumping thread one after the other (the timer's task,
// or a caller whose change makes a schedule due before StartScheduling), or,
// with asyncConcurrentSchedulesProcessing, concurrently on the scheduler's
// own pool of at most 64 threads.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"

namespace zun {

// Names a receiver: a GUID held as its 16 bytes in memory order, ordered byte
// by byte as unsigned numbers.
struct ReceiverId {
  std::uint8_t bytes[16] = {};

  static ReceiverId From(const std::uint8_t (&raw)[16]) noexcept {
    ReceiverId id;
    std::memcpy(id.bytes, raw, sizeof id.bytes);
    return id;
  }
  friend auto operator<=>(const ReceiverId&, const ReceiverId&) = default;
  friend bool operator==(const ReceiverId&, const ReceiverId&) = default;
};
static_assert(sizeof(ReceiverId) == 16);

// Called once per delivered firing of a schedule of its receiver id. A
// failure is traced and changes nothing else: the firing counts as
// delivered. In the asynchronous mode calls may overlap (two firings of one
// schedule included), so a receiver must then be safe for concurrent calls.
struct IScheduleReceiver : IObject {
  static constexpr iid_t kIid = 0x34fb3221;
  virtual result_t ProcessScheduleEvent(std::uint32_t schedule_id) = 0;

 protected:
  ~IScheduleReceiver() = default;
};

struct IScheduler : IObject {
  static constexpr iid_t kIid = 0x1daa4e9a;

  // Attaching again under an id replaces (and releases) the old receiver.
  // Schedules parked because their receiver was missing wake up. 0x80000046
  // for a null receiver.
  virtual result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) = 0;
  // Not finding the id is no failure.
  virtual result_t DetachReceiver(const ReceiverId& id) = 0;
  // Appends the attached ids in ascending order.
  virtual result_t GetReceiverIds(std::vector<ReceiverId>* ids) = 0;
  // The receiver with one reference, or 0x8000004C.
  virtual result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) = 0;
  // Adds or replaces the schedule (a copy of `schedule`, one of the kinds of
  // schedule_types.h). Replacing keeps the last delivery time.
  virtual result_t SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                               const AnyObject& schedule) = 0;
  // 0 also when there is no such schedule.
  virtual result_t RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) = 0;
  // A copy of the schedule, made with `schedule`'s allocator (its holder)
  // when it has one; 0x8000004C when there is no such schedule.
  virtual result_t GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                               AnyObjectPtr* schedule) = 0;
  // Appends a copy of every schedule of the receiver, with nextFireTime set
  // to its fire time.
  virtual result_t GetSchedules(const ReceiverId& id, std::vector<ScheduleDescriptor>* schedules) = 0;
  // From StartScheduling on the timer fires the schedules; StopScheduling
  // waits for a pump or delivery that is running.
  virtual result_t StartScheduling() = 0;
  virtual result_t StopScheduling() = 0;
  // Delivers what is due now; answers 0 at once while another pump runs.
  virtual result_t PumpScheduleEvents() = 0;

 protected:
  ~IScheduler() = default;
};

// Chooses the delivery mode; the scheduler reschedules at once.
struct ISchedulerConstruct : IObject {
  static constexpr iid_t kIid = 0xd70a98e2;
  virtual result_t Construct(const SchedulerSettings* settings) = 0;

 protected:
  ~ISchedulerConstruct() = default;
};

// The delivery mode; a change takes effect with the next pump.
struct ISchedulerSettings : IObject {
  static constexpr iid_t kIid = 0x128a5ada;
  virtual result_t SetSettings(const SchedulerSettings* settings) = 0;
  virtual result_t GetSettings(SchedulerSettings* settings) = 0;

 protected:
  ~ISchedulerSettings() = default;
};

// The conditions test of the schedules, for components with conditions of
// their own. Calendar fields are taken in UTC.
struct IScheduleConditions : IObject {
  static constexpr iid_t kIid = 0xcdf64fdf;
  // 0 and `time` when the conditions are not set or `time` lies in a window;
  // 1 and the start of the next window when `time` lies before it;
  // 0x8000004A when `time` is not earlier than scheduleTo or no window
  // follows.
  virtual result_t AdjustTimeToConditions(const ScheduleConditions* conditions, DateTime time,
                                          DateTime* adjusted) = 0;

 protected:
  ~IScheduleConditions() = default;
};

// The host's persistent storage: a storage node the scheduler keeps its
// schedules under (node "schedules"). The module has none; hosts offer one
// through their service locator.
struct IPersistentStorage : data_storage::IStorageNode {
  static constexpr iid_t kIid = 0x0eecd30a;
  using ParentInterface = data_storage::IStorageNode;

 protected:
  ~IPersistentStorage() = default;
};

namespace schedule_flags {
// The next time counts from the last delivery, so a missed time fires at
// once; a failed delivery does not use up the execution count.
inline constexpr std::uint32_t kCatchUp = 0x01;
// The postponement is random between 0 and postponeTime.
inline constexpr std::uint32_t kRandomPostpone = 0x02;
// Kept and stored, never fired. Also set on a schedule whose execution
// count is used up, so that it stays exhausted across restarts.
inline constexpr std::uint32_t kDisabled = 0x04;
// Removed once it can never fire again or its execution count is used up.
inline constexpr std::uint32_t kDeleteWhenDone = 0x08;
}  // namespace schedule_flags

namespace class_ids {
// The scheduler front: IScheduler, ISchedulerConstruct, ISchedulerSettings,
// IScheduleConditions and IShutdown. After Shutdown every call answers
// 0x8000006A, and a second Shutdown answers 1.
inline constexpr clsid_t kScheduler = 0xa762e747;
}  // namespace class_ids

}  // namespace zun
