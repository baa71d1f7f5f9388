/*
 * Keeps schedules in slots addressed by index and takes each from being set, through falling due,
 * to its next fire time or its end. GetFiredSchedules reports due slots and marks them fired; the
 * caller then answers each index with ScheduleDone, ScheduleFailed or ScheduleNotDelivered, which
 * clears the mark. A hash index finds slots by receiver and schedule id, and a free list offers
 * deleted slots for reuse; both may hold outdated entries and are checked when read. The nearest
 * fire time is a running minimum, rebuilt when its holder changes or local time shifts.
 */
#include "zun/source/scheduler/set/schedule_set.h"

#include <cstring>
#include <string_view>

#include "zun/data_storage/date_time.h"
#include "zun/data_storage/local_time.h"
#include "zun/data_storage/time_system_error.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/schedule_text.h"
#include "zun/source/scheduler/set/receiver_map.h"
#include "zun/source/scheduler/set/schedule_record.h"

namespace zun::scheduler {

namespace marks = entry_marks;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Gives write access to the stored record, or null for a slot without one.
ScheduleBase* MutableSchedule(ScheduleSlot& slot) noexcept {
  return static_cast<ScheduleBase*>(slot.stored.schedule.schedule.object);
}

// A slot without a record counts as not local, so a shift does not recompute it.
bool IsLocal(const ScheduleSlot& slot) noexcept {
  const ScheduleBase* schedule = slot.schedule();
  return schedule && schedule->timeType == 0;
}

}  // namespace

ScheduleSet::ScheduleSet(ITracer* tracer, IAllocator* allocator, TimeSource& time)
    : allocator_(allocator), tracer_(tracer) {
  context_.time = &time;
  context_.tracer = tracer;
  context_.start_time = time.Now();
  // Takes the first offset before any schedule is set, so that later shifts are measured against
  // it.
  CheckLocalTimeShift();
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tUTC<->Local: "
                                << static_cast<std::uint64_t>(local_offset_);
}

ScheduleSet::~ScheduleSet() = default;

// True only when the offset differs from the last one seen, and the new one is stored at once. A
// shift is thus reported a single time, and the caller that gets true must recompute the local
// schedules, or they keep fire times based on the old offset.
bool ScheduleSet::CheckLocalTimeShift() {
  std::int64_t offset = 0;
  try {
    bool daylight = true;
    // For a zone one hour ahead of UTC the bias is -60, which gives an offset of +60 minutes in
    // ticks.
    const std::int64_t bias = datetime::LocalBias(datetime::DateTime(time().Now()), daylight);
    // The bias has the Windows sign: local = UTC - bias.
    offset = -bias * static_cast<std::int64_t>(datetime::DateTime::kTicksPerMinute);
  } catch (const datetime::TimeSystemError&) {
    // Without zone information the last offset stands.
    return false;
  }
  if (offset == local_offset_) return false;
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tlocal time has shifted: "
                                << static_cast<std::uint64_t>(local_offset_) << " -> "
                                << static_cast<std::uint64_t>(offset);
  local_offset_ = offset;
  return true;
}

// Can only bring the minimum down. When the slot that held it moves later or drops out,
// RecomputeNearestFireTime has to start over. The invalid value means that no time has been
// entered yet.
void ScheduleSet::LowerNearestFireTime(DateTime fire_time) noexcept {
  if (context_.nearest_fire_time == kInvalidDateTime || fire_time < context_.nearest_fire_time)
    context_.nearest_fire_time = fire_time;
}

// The minimum is built anew in the same pass. UTC schedules do not depend on the offset and enter
// with the time they have; for local ones this relies on Compute to enter the new time through the
// context.
void ScheduleSet::RecomputeAfterShift() {
  context_.nearest_fire_time = kInvalidDateTime;
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    ScheduleSlot& slot = slots_[index];
    if (!slot.eligible()) continue;
    if (IsLocal(slot)) {
      Compute(index);
    } else {
      LowerNearestFireTime(slot.fire_time);
    }
  }
}

// Visits every slot, because the minimum alone does not tell which time comes second. No fire time
// is changed.
void ScheduleSet::RecomputeNearestFireTime() {
  context_.nearest_fire_time = kInvalidDateTime;
  for (const ScheduleSlot& slot : slots_) {
    if (slot.eligible()) LowerNearestFireTime(slot.fire_time);
  }
}

std::size_t ScheduleSet::SlotKeyHash::operator()(const SlotKey& key) const noexcept {
  // The view has an explicit length, so zero bytes inside an id are hashed too.
  const std::string_view bytes(reinterpret_cast<const char*>(key.receiver.bytes),
                               sizeof key.receiver.bytes);
  // The multiplication spreads small consecutive schedule ids over the whole word before they are
  // mixed with the receiver's hash.
  return std::hash<std::string_view>{}(bytes) ^
         (std::size_t{key.schedule_id} * 0x9e3779b97f4a7c15u);
}

// Removal leaves the index entry in place, so an entry found here is only a hint and is compared
// with the slot it points to. An outdated one is erased on the way, and the caller sees null just
// as for an unknown key.
ScheduleSlot* ScheduleSet::FindLive(const ReceiverId& receiver,
                                    std::uint32_t schedule_id) noexcept {
  const auto found = live_.find(SlotKey{receiver, schedule_id});
  if (found == live_.end()) return nullptr;
  ScheduleSlot& slot = slots_[found->second];
  if (!slot.has(marks::kDeleted) && slot.schedule_id() == schedule_id &&
      slot.receiver() == receiver)
    return &slot;
  // The slot was deleted, or reused for another schedule, since.
  live_.erase(found);
  return nullptr;
}

void ScheduleSet::IndexLive(std::uint32_t index) {
  const ScheduleSlot& slot = slots_[index];
  // Reads the key from the slot, so receiver and schedule id must be stored there first. An older
  // entry for the same key is overwritten.
  live_[SlotKey{slot.receiver(), slot.schedule_id()}] = index;
}

// Does nothing unless the slot is free right now, so it can follow any change of marks. An index
// may be noted more than once; TakeFreeSlot sorts that out.
void ScheduleSet::NoteIfFree(std::uint32_t index) {
  const ScheduleSlot& slot = slots_[index];
  if (slot.has(marks::kDeleted) && !slot.has(marks::kFired | marks::kModified))
    free_.push_back(index);
}

// Takes the index noted last. With no usable one it returns the number of slots, which tells
// SetSchedule to append.
std::uint32_t ScheduleSet::TakeFreeSlot() noexcept {
  while (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    const ScheduleSlot& slot = slots_[index];
    // A slot noted twice may have been taken already.
    if (slot.has(marks::kDeleted) && !slot.has(marks::kFired | marks::kModified)) return index;
  }
  return static_cast<std::uint32_t>(slots_.size());
}

// The slot is offered for reuse afterwards in case the computation left it deleted.
void ScheduleSet::Compute(std::uint32_t index) {
  ComputeNextFireTime(context_, slots_[index]);
  NoteIfFree(index);
}

result_t ScheduleSet::SetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                                  const AnyObject& schedule) {
  // Also guarantees a record that is not null and derives from ScheduleBase, which the cast on the
  // copy below depends on.
  if (result_t r = ValidateSchedule(schedule); Failed(r)) return r;
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tset schedule: " << ReceiverIdText(receiver) << "."
                                << schedule_id << " = " << ScheduleText(schedule);
  Guard guard(lock_);
  const bool shifted = CheckLocalTimeShift();
  // Copied before anything changes, so that running out of memory leaves the
  // set as it was.
  AnyObjectPtr copy;
  CopySchedule(schedule, allocator_.get(), &copy);
  const bool disabled =
      (static_cast<const ScheduleBase*>(copy.object)->flags & schedule_flags::kDisabled) != 0;

  ScheduleSlot* slot = FindLive(receiver, schedule_id);
  std::uint32_t index = 0;
  bool held_nearest = false;
  if (slot) {
    // FindLive has just confirmed this key, so `at` cannot throw.
    index = live_.at(SlotKey{receiver, schedule_id});
    // Has to be read before Compute overwrites the time. If this slot alone held 100 and now gets
    // 500, lowering would leave the minimum at 100.
    held_nearest = slot->fire_time == context_.nearest_fire_time;
    // The old record moves into `copy` and is released on return.
    slot->stored.schedule.schedule.swap(copy);
    // Other marks stay, among them the fired one, so a delivery under way can still be booked on
    // this index.
    slot->marks |= marks::kModified;
    // Follows the new record both ways: replacing a schedule that ran out and was disabled makes
    // it active again.
    slot->marks = disabled ? (slot->marks | marks::kDisabled) : (slot->marks & ~marks::kDisabled);
  } else {
    // A deleted slot that is still unsaved or awaits the booking of a
    // delivery keeps its index.
    index = TakeFreeSlot();
    slot = index < slots_.size() ? &slots_[index] : &slots_.emplace_back();
    std::memcpy(slot->stored.schedule.scheduleReceiverId, receiver.bytes, sizeof receiver.bytes);
    slot->stored.schedule.scheduleId = schedule_id;
    slot->stored.schedule.schedule.swap(copy);
    // A reused slot still carries the times and marks of its former schedule, so all of them are
    // set afresh here.
    slot->stored.schedule.nextFireTime = 0;
    slot->stored.lastDeliveryTimeForStorage = kInvalidDateTime;
    slot->next_time = kInvalidDateTime;
    slot->fire_time = kInvalidDateTime;
    slot->last_delivery = kInvalidDateTime;
    slot->marks = marks::kModified | (disabled ? marks::kDisabled : 0);
    IndexLive(index);
  }
  // Must come before the minimum is rebuilt below, which reads the new fire time and marks.
  Compute(index);
  context_.modified = true;
  if (shifted) {
    RecomputeAfterShift();
  } else if (held_nearest || !slot->eligible()) {
    // The replaced record may have held the nearest time alone, and a
    // disabled entry does not count for it.
    RecomputeNearestFireTime();
  }
  return results::kOk;
}

// Succeeds for an unknown schedule as well, and then leaves the modified state alone. The slot is
// marked, not freed, and its index entry is left for FindLive to drop.
result_t ScheduleSet::RemoveSchedule(const ReceiverId& receiver, std::uint32_t schedule_id) {
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tremove schedule: " << ReceiverIdText(receiver) << "."
                                << schedule_id;
  Guard guard(lock_);
  const bool shifted = CheckLocalTimeShift();
  ScheduleSlot* slot = FindLive(receiver, schedule_id);
  if (slot) {
    if (slot->has(marks::kNoReceiver)) {
      // A parked entry that goes waits for its receiver no longer.
      --no_receiver_count_;
      slot->marks &= ~(marks::kNoReceiver | marks::kTemporarilyDisabled);
    }
    slot->marks |= marks::kDeleted | marks::kModified;
    context_.modified = true;
  }
  if (shifted) {
    // The deleted slot still has its old fire time, which tells whether the minimum was its own.
    RecomputeAfterShift();
  } else if (slot && slot->fire_time == context_.nearest_fire_time) {
    RecomputeNearestFireTime();
  }
  return results::kOk;
}

result_t ScheduleSet::GetSchedule(const ReceiverId& receiver, std::uint32_t schedule_id,
                                  AnyObjectPtr* schedule) {
  if (!schedule) return results::kInvalidArgument;
  Guard guard(lock_);
  const ScheduleSlot* slot = FindLive(receiver, schedule_id);
  if (!slot) return results::kNotFound;
  // Memory of the output's current holder is preferred, so a caller can choose where the copy is
  // made.
  CopySchedule(slot->stored.schedule.schedule,
               schedule->holder ? schedule->holder : allocator_.get(), schedule);
  return results::kOk;
}

result_t ScheduleSet::GetSchedules(const ReceiverId& receiver,
                                   std::vector<ScheduleDescriptor>* schedules) {
  if (!schedules) return results::kInvalidArgument;
  Guard guard(lock_);
  // There is no index by receiver alone, so every slot is visited. Results are appended to what
  // the list holds.
  for (const ScheduleSlot& slot : slots_) {
    if (slot.has(marks::kDeleted) || slot.receiver() != receiver) continue;
    ScheduleDescriptor& copy = schedules->emplace_back(slot.stored.schedule);
    // Callers get the fire time in use, in place of the one in the stored record.
    copy.nextFireTime = slot.fire_time;
  }
  return results::kOk;
}

// Rebuilds the minimum from the slots that are not due yet. With now = 100 and fire times 90, 150
// and 200 it reports the first and leaves 150 as the nearest; the reported slot is computed again
// when its delivery is answered.
result_t ScheduleSet::GetFiredSchedules(DateTime now, std::vector<FiredSchedule>* fired) {
  if (!fired) return results::kInvalidArgument;
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tfired schedules:";
  Guard guard(lock_);
  const bool shifted = CheckLocalTimeShift();
  context_.nearest_fire_time = kInvalidDateTime;
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    ScheduleSlot& slot = slots_[index];
    if (!slot.eligible()) continue;
    if (now < slot.fire_time) {
      // After a shift a waiting local schedule gets a new time first, as its old one rests on the
      // former offset. One already due is reported without that.
      if (shifted && IsLocal(slot)) {
        Compute(index);
      } else {
        LowerNearestFireTime(slot.fire_time);
      }
    }
    // The recomputation may have made the entry due, or ineligible.
    if (!slot.eligible() || now < slot.fire_time) continue;
    ZUN_TRACE_INFO(tracer_.get()) << "sched\t - " << ReceiverIdText(slot.receiver()) << "."
                                  << slot.schedule_id();
    fired->push_back(FiredSchedule{index, slot.receiver(), slot.schedule_id(), kInvalidDateTime});
    // Marked after the append, so a slot that could not be reported is not left waiting for an
    // answer.
    slot.marks |= marks::kFired;
  }
  return results::kOk;
}

// Ends a schedule whose count has just reached 0; the callers have checked that it has a record.
// They return without Compute, so no further fire time is worked out.
void ScheduleSet::Exhaust(ScheduleSlot& slot) {
  ScheduleBase* schedule = MutableSchedule(slot);
  if (schedule->flags & schedule_flags::kDeleteWhenDone) {
    ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule count exceeded: marked for deletion";
    slot.marks |= marks::kDeleted | marks::kModified;
  } else {
    ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule count exceeded: disabled";
    // The stored count reads 0, which means unlimited: the flag keeps the
    // schedule exhausted after a restart.
    schedule->flags |= schedule_flags::kDisabled;
    slot.marks |= marks::kDisabled | marks::kModified;
  }
  context_.modified = true;
}

result_t ScheduleSet::ScheduleDone(std::uint32_t entry_index, DateTime delivery_time) {
  Guard guard(lock_);
  if (entry_index >= slots_.size()) return results::kInvalidArgument;
  ScheduleSlot& slot = slots_[entry_index];
  // Cleared first, because NoteIfFree does not accept a slot that is still marked fired.
  slot.marks &= ~marks::kFired;
  // Removed while it was being delivered: nothing is left to book.
  if (slot.has(marks::kDeleted)) {
    NoteIfFree(entry_index);
    return results::kOk;
  }
  slot.marks |= marks::kModified;
  // Stored before Compute, which is handed the slot to work out the following time.
  slot.last_delivery = delivery_time;
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule done: {" << ReceiverIdText(slot.receiver())
                                << "}." << slot.schedule_id();
  ScheduleBase* schedule = MutableSchedule(slot);
  // A count of 0 means unlimited and is tested before the decrement, so it cannot wrap round. A
  // count of 3 becomes 2 and goes on; 1 becomes 0 and ends the schedule.
  if (schedule && schedule->executionCount != 0 && --schedule->executionCount == 0) {
    Exhaust(slot);
    return results::kOk;
  }
  Compute(entry_index);
  context_.modified = true;
  return results::kOk;
}

result_t ScheduleSet::ScheduleFailed(std::uint32_t entry_index, ReceiverMap& receivers) {
  Guard guard(lock_);
  if (entry_index >= slots_.size()) return results::kInvalidArgument;
  ScheduleSlot& slot = slots_[entry_index];
  slot.marks &= ~marks::kFired;
  if (slot.has(marks::kDeleted)) {
    NoteIfFree(entry_index);
    return results::kOk;
  }
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule failed: {" << ReceiverIdText(slot.receiver())
                                << "}." << slot.schedule_id();
  ScheduleBase* schedule = MutableSchedule(slot);
  // A failed attempt uses up one execution just as a delivery does, unless the catch-up flag is
  // set.
  if (schedule && !(schedule->flags & schedule_flags::kCatchUp) && schedule->executionCount != 0) {
    if (--schedule->executionCount == 0) {
      Exhaust(slot);
      return results::kOk;
    }
    // The smaller count must reach the storage as well.
    slot.marks |= marks::kModified;
    context_.modified = true;
  }
  if (!receivers.FindReceiver(slot.receiver())) {
    ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule has no receiver: temporary disabled";
    // Counted once per slot, so that the counter equals the number of parked slots and can fall
    // back to 0.
    if (!slot.has(marks::kNoReceiver)) ++no_receiver_count_;
    // A parked slot gets no new fire time here; ReEnableSchedules computes it when the receiver is
    // back.
    slot.marks |= marks::kTemporarilyDisabled | marks::kNoReceiver;
  } else {
    Compute(entry_index);
  }
  return results::kOk;
}

// Gives a reported slot back without using up an execution or recording a delivery. A repeated
// call finds the mark gone and changes nothing.
result_t ScheduleSet::ScheduleNotDelivered(std::uint32_t entry_index) {
  Guard guard(lock_);
  if (entry_index >= slots_.size()) return results::kInvalidArgument;
  ScheduleSlot& slot = slots_[entry_index];
  if (!slot.has(marks::kFired)) return results::kOk;
  slot.marks &= ~marks::kFired;
  if (slot.has(marks::kDeleted)) {
    NoteIfFree(entry_index);
    return results::kOk;
  }
  Compute(entry_index);
  return results::kOk;
}

// Hands out the running minimum without checking for a shift; the invalid value means that no
// schedule is waiting.
result_t ScheduleSet::GetNearestFireTime(DateTime* nearest) {
  if (!nearest) return results::kInvalidArgument;
  Guard guard(lock_);
  *nearest = context_.nearest_fire_time;
  ZUN_TRACE_DETAIL(tracer_.get()) << "sched\tnearest fire time: " << FireTimeText(*nearest);
  return results::kOk;
}

result_t ScheduleSet::ReEnableSchedules(const ReceiverId& receiver) {
  Guard guard(lock_);
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    ScheduleSlot& slot = slots_[index];
    // The counter covers the parked slots of all receivers, so the search can stop as soon as none
    // is left.
    if (no_receiver_count_ == 0) break;
    if (slot.has(marks::kDeleted) || !slot.has(marks::kNoReceiver) || slot.receiver() != receiver)
      continue;
    ZUN_TRACE_INFO(tracer_.get()) << "sched\tschedule re-enabled: "
                                  << ReceiverIdText(slot.receiver()) << "." << slot.schedule_id();
    slot.marks &= ~(marks::kTemporarilyDisabled | marks::kNoReceiver);
    --no_receiver_count_;
    Compute(index);
  }
  return results::kOk;
}

// Answers whether a reported schedule may be delivered at `now`. With a window from 500 and an end
// date of 1000, 400 gives kFalse (too early), 500 gives kOk, and 1000 gives kNotMatched because
// the end itself is excluded.
result_t ScheduleSet::CheckFiredScheduleConditions(std::uint32_t entry_index, DateTime now) {
  Guard guard(lock_);
  if (entry_index >= slots_.size()) return results::kInvalidArgument;
  const ScheduleSlot& slot = slots_[entry_index];
  const ScheduleBase* schedule = slot.schedule();
  if (slot.has(marks::kDeleted) || !schedule) return results::kNotFound;
  const ScheduleConditions& conditions = schedule->conditions;
  // Without active conditions every instant is allowed.
  if (conditions.duration == 0) return results::kOk;
  if (conditions.scheduleTo != 0 && now >= conditions.scheduleTo) return results::kNotMatched;
  const DateTime window =
      FindConditionsWindow(conditions, schedule->timeType == 0,
                           CountsFromDayStarts(slot.stored.schedule.schedule.descriptor->id), now);
  if (window == kInvalidDateTime) return results::kNotMatched;
  return now < window ? results::kFalse : results::kOk;
}

bool ScheduleSet::IsModified() {
  Guard guard(lock_);
  return context_.modified;
}

}  // namespace zun::scheduler
