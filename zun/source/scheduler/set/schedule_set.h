// The scheduler's store of schedules: every entry with its run-time times and
// marks. It hands out the due entries, books deliveries and failures, keeps
// the nearest fire time for the scheduler's timer, notices shifts of local
// time against UTC, and loads and saves the entries under the node
// "schedules" of a storage. One recursive lock serialises every operation.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/source/scheduler/schedules/schedule_slot.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/system/scheduler.h"
#include "zun/rtl/trace.h"

namespace zun::scheduler {

class ReceiverMap;

// What GetFiredSchedules hands out; the scheduler passes it on unchanged.
struct FiredSchedule {
  std::uint32_t entry_index = 0;
  ReceiverId receiver;
  std::uint32_t schedule_id = 0;
  DateTime time = kInvalidDateTime;  // for the caller's use
};

class ScheduleSet {
 public:
  ScheduleSet(ITracer* tracer, IAllocator* allocator, TimeSource& time = SystemTimeSource());
  ~ScheduleSet();
  ScheduleSet(const ScheduleSet&) = delete;
  ScheduleSet& operator=(const ScheduleSet&) = delete;

  // Reads the entries under "schedules" (made when missing) and computes
  // their fire times. Records of unknown kinds and duplicates are skipped.
  // A complete trial copy left by a save that did not finish is read in
  // place of "schedules", and the set is then modified. 0x8000004C for a
  // missing storage or serializer (the set stays empty).
  result_t LoadFromStorage(data_storage::IStorageNode* storage,
                           data_storage::IStorageSerializer* serializer);
  // Writes the entries when the set is modified, then flushes. The set is
  // no longer modified only when the new entries were written completely
  // and flushed; otherwise the first failure is answered and the next save
  // writes everything again. Whatever fails, the storage keeps one complete
  // copy of the old or the new entries that a load finds. 0x80000063 for a
  // missing storage or serializer.
  result_t SaveToStorage(data_storage::IStorageNode* storage,
                         data_storage::IStorageSerializer* serializer);

  // Adds or replaces the schedule with a copy of `schedule` in the set's
  // memory; 0. 0x80000046 for a null record, a kind outside the six, a zero
  // period or day mask, or a time of day (or conditions window start) of a
  // day or more.
  result_t SetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                       const AnyObject& schedule);
  // 0 also when there is no such schedule.
  result_t RemoveSchedule(const ReceiverId& receiver, std::uint32_t schedule_id);
  // A copy in memory of `schedule`'s holder when it has one, else of the
  // set's allocator; 0x8000004C when there is no such schedule.
  result_t GetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule);
  // Appends copies of the receiver's schedules in index order, nextFireTime
  // set to their fire times.
  result_t GetSchedules(const ReceiverId& receiver, std::vector<ScheduleDescriptor>* schedules);

  // Hands out the due entries and marks them fired: they are not handed out
  // again until ScheduleDone or ScheduleFailed books them.
  result_t GetFiredSchedules(DateTime now, std::vector<FiredSchedule>* fired);
  // 0x80000046 for an index the set never handed out.
  result_t ScheduleDone(std::uint32_t entry_index, DateTime delivery_time);
  // A schedule whose receiver is missing is parked until ReEnableSchedules.
  result_t ScheduleFailed(std::uint32_t entry_index, ReceiverMap& receivers);
  // A handed-out entry that was never offered to its receiver (its delivery
  // was dropped when scheduling stopped): it is computed again, with its
  // count and last delivery untouched, so it fires at its next run.
  result_t ScheduleNotDelivered(std::uint32_t entry_index);
  result_t GetNearestFireTime(DateTime* nearest);
  result_t ReEnableSchedules(const ReceiverId& receiver);
  // 0, 1 or 0x8000004A, as AdjustTimeToConditions on the entry's conditions,
  // but with calendar fields in the schedule's own time type and the date
  // bounds as its kind's rule counts them, so that the check confirms the
  // fire time the rule found. 0x8000004C for a removed entry.
  result_t CheckFiredScheduleConditions(std::uint32_t entry_index, DateTime now);
  bool IsModified();

  // The clock and generator the set and its rules use.
  TimeSource& time() const noexcept { return *context_.time; }

 private:
  // True when local time minus UTC changed since it was last looked at.
  bool CheckLocalTimeShift();
  void RecomputeAfterShift();
  void RecomputeNearestFireTime();
  void LowerNearestFireTime(DateTime fire_time) noexcept;
  // The live slot of the pair, or null.
  ScheduleSlot* FindLive(const ReceiverId& receiver, std::uint32_t schedule_id) noexcept;
  // The slot becomes the live one of its pair.
  void IndexLive(std::uint32_t index);
  // Remembers the slot for reuse when it is free: deleted, neither awaiting
  // the booking of a delivery nor unsaved.
  void NoteIfFree(std::uint32_t index);
  // A free slot for a new schedule, or slots_.size() when there is none.
  std::uint32_t TakeFreeSlot() noexcept;
  // ComputeNextFireTime, then NoteIfFree (the rule may delete the entry).
  void Compute(std::uint32_t index);
  result_t ReadEntries(data_storage::IStorageNode* storage,
                       data_storage::IStorageSerializer* serializer);
  // The "descriptor" children of `schedules`, appended to the slots.
  result_t ReadEntriesOf(data_storage::IStorageNode* schedules,
                         data_storage::IStorageSerializer* serializer);
  // The trial copy, then "schedules", each flushed; the first failure.
  result_t WriteAllEntries(data_storage::IStorageNode* storage,
                           data_storage::IStorageSerializer* serializer);
  // Every live entry as a "descriptor" child of a new node `name` (the old
  // one removed first); the first failure, after every entry was tried.
  // `with_count`: the value "count" follows the last entry.
  result_t WriteEntries(data_storage::IStorageNode* storage,
                        data_storage::IStorageSerializer* serializer, const char* name,
                        bool with_count);
  // The count is used up: the slot is deleted or disabled for good.
  void Exhaust(ScheduleSlot& slot);

  std::recursive_mutex lock_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
  FireTimeContext context_;  // its `modified` is the set's modified flag
  // The trial copy on the medium is complete and "schedules" may not be (a
  // rewrite of it failed, or the load read the copy): the next save leaves
  // the copy alone until "schedules" is whole again.
  bool trial_only_copy_ = false;
  std::int64_t local_offset_ = 0;
  std::uint32_t no_receiver_count_ = 0;
  // A deque: growing it moves no slot, so records are never copied.
  std::deque<ScheduleSlot> slots_;

  // Lookups by address and the reuse of slots cost no walk over the set.
  // Both are hints: an entry is checked against its slot when it is used,
  // and dropped when the slot no longer fits.
  struct SlotKey {
    ReceiverId receiver;
    std::uint32_t schedule_id;
    friend bool operator==(const SlotKey&, const SlotKey&) = default;
  };
  struct SlotKeyHash {
    std::size_t operator()(const SlotKey& key) const noexcept;
  };
  std::unordered_map<SlotKey, std::uint32_t, SlotKeyHash> live_;
  std::vector<std::uint32_t> free_;
};

}  // namespace zun::scheduler
