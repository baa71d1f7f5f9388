// The stored form of the schedule set: one node "schedules" holding one
// "descriptor" node per live entry, each a ScheduleEntry written by the
// storage serializer.
#include <string>

#include "zun/rtl/trace_formatter.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/schedule_text.h"
#include "zun/source/scheduler/set/schedule_record.h"
#include "zun/source/scheduler/set/schedule_set.h"

namespace zun::scheduler {

namespace marks = entry_marks;
using data_storage::IStorageNode;
using data_storage::IStorageSerializer;
using Guard = std::lock_guard<std::recursive_mutex>;
using Node = InterfacePtr<IStorageNode>;

namespace {

constexpr const char kSchedulesNode[] = "schedules";
constexpr const char kDescriptorNode[] = "descriptor";
// Where a save first writes the new entries, so that a failure leaves
// "schedules" as it was.
constexpr const char kStagingNode[] = "schedules_new";

// "<message>. code=0x<code>" at level 300.
void TraceStorageFailure(ITracer* tracer, const char* message, result_t code) {
  ZUN_TRACE_ERROR(tracer) << "sched\t" << message
                          << ". code=" << Hex(static_cast<std::uint32_t>(code));
}

// The kind id a stored entry names, read where the storage serializer keeps
// it (the value unique_id of the held record's node), so that an entry of a
// kind this build cannot read is told from a broken storage.
bool StoredKindId(IStorageNode* descriptor, std::uint32_t* id) {
  Node entry_schedule, record;
  if (Failed(descriptor->GetNode("schedule", entry_schedule.Out())) || !entry_schedule ||
      Failed(entry_schedule->GetNode("schedule", record.Out())) || !record)
    return false;
  Variant value = Variant::Of<variant_tags::kUInt32>(0);
  if (Failed(record->GetValue("unique_id", &value, nullptr))) return false;
  *id = *value.Value<variant_tags::kUInt32>();
  return true;
}

void TraceUnknownKind(ITracer* tracer, std::uint32_t id) {
  ZUN_TRACE_ERROR(tracer) << "sched\tUnknown schedule type SerId=" << id << " - skip";
}

// Back to a blank free slot, its record gone.
void Blank(ScheduleSlot& slot) {
  slot.stored.schedule.schedule.reset();
  slot.marks = marks::kDeleted;
}

}  // namespace

result_t ScheduleSet::LoadFromStorage(IStorageNode* storage, IStorageSerializer* serializer) {
  if (!storage || !serializer) {
    TraceStorageFailure(tracer_.get(), "Empty storage detected - use default configuration",
                        results::kNotFound);
    return results::kNotFound;
  }
  Guard guard(lock_);
  if (result_t r = ReadEntries(storage, serializer); Failed(r)) return r;
  context_.nearest_fire_time = kInvalidDateTime;
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    if (slots_[index].has(marks::kDeleted)) {
      NoteIfFree(index);
    } else {
      Compute(index);
    }
  }
  // Disabled entries have their times too, but do not count for the
  // nearest one.
  RecomputeNearestFireTime();
  return results::kOk;
}

result_t ScheduleSet::ReadEntries(IStorageNode* storage, IStorageSerializer* serializer) {
  Node schedules;
  if (Failed(storage->GetNode(kSchedulesNode, schedules.Out())) || !schedules) {
    schedules.reset();
    if (result_t r = storage->AddNode(kSchedulesNode, schedules.Out()); Failed(r) || !schedules) {
      if (Succeeded(r)) r = results::kUnexpected;
      ZUN_TRACE_ERROR(tracer_.get()) << "sched\tCannot add node \"" << kSchedulesNode
                                     << "\". code=" << Hex(static_cast<std::uint32_t>(r));
      return r;
    }
  }
  std::uint32_t count = 0;
  if (result_t r = schedules->GetNodesCount(&count); Failed(r)) {
    TraceStorageFailure(tracer_.get(), "Cannot get number of schedule subnodes", r);
    return r;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    Node node;
    if (result_t r = schedules->GetNode(index, node.Out()); Failed(r) || !node) {
      if (Succeeded(r)) r = results::kUnexpected;
      TraceStorageFailure(tracer_.get(), "Cannot get schedule descriptor node", r);
      return r;
    }
    ScheduleSlot& slot = slots_.emplace_back();
    slot.marks = marks::kDeleted;
    slot.stored.lastDeliveryTimeForStorage = 0;
    if (result_t r =
            serializer->Deserialize(node.get(), &slot.stored, DescriptorOf<ScheduleEntry>());
        Failed(r)) {
      Blank(slot);
      // A record of a kind that is no schedule is refused by the serializer;
      // it is skipped as an unknown kind, not taken for a broken storage.
      std::uint32_t kind = 0;
      if (StoredKindId(node.get(), &kind) && !IsLoadableKind(kind)) {
        TraceUnknownKind(tracer_.get(), kind);
        continue;
      }
      TraceStorageFailure(tracer_.get(), "Cannot load schedule descriptor", r);
      return r;
    }
    const AnyObjectPtr& record = slot.stored.schedule.schedule;
    // The serializer leaves out a record of a kind no registry knows; it is
    // skipped under the id it was stored with (0 when there is none).
    std::uint32_t kind = 0;
    if (record.object && record.descriptor) {
      kind = record.descriptor->id;
    } else {
      (void)StoredKindId(node.get(), &kind);
    }
    if (!record.object || !IsLoadableKind(kind)) {
      TraceUnknownKind(tracer_.get(), kind);
      Blank(slot);
      continue;
    }
    const ReceiverId receiver = slot.receiver();
    if (FindLive(receiver, slot.schedule_id())) {
      // "r_" and the id's digits without braces.
      const std::string text = ReceiverIdText(receiver);
      ZUN_TRACE_ERROR(tracer_.get())
          << "sched\tDuplicated schedule entry found: r_"
          << std::string_view(text).substr(1, text.size() - 2) << "." << slot.schedule_id();
      Blank(slot);
      continue;
    }
    // The set keeps its records in its own memory.
    CopySchedule(record, allocator_.get(), &slot.stored.schedule.schedule);
    const DateTime stored = slot.stored.lastDeliveryTimeForStorage;
    slot.last_delivery = stored == 0 ? kInvalidDateTime : stored;
    const ScheduleBase* schedule = slot.schedule();
    slot.marks = (schedule->flags & schedule_flags::kDisabled) ? marks::kDisabled : 0;
    IndexLive(static_cast<std::uint32_t>(slots_.size() - 1));
  }
  return results::kOk;
}

result_t ScheduleSet::SaveToStorage(IStorageNode* storage, IStorageSerializer* serializer) {
  if (!storage || !serializer) {
    TraceStorageFailure(tracer_.get(), "Cannot prepare storage to save schedules",
                        results::kNotReady);
    return results::kNotReady;
  }
  Guard guard(lock_);
  const bool modified = context_.modified;
  if (modified) {
    // A failure must leave the old entries in the storage: it may write
    // through, or write its whole tree when it is released. So the entries
    // are first written aside; only when that worked is "schedules"
    // replaced. On a failure the set stays modified and nothing is flushed,
    // so the next save writes everything again.
    result_t r = WriteEntries(storage, serializer, kStagingNode);
    (void)storage->RemoveNode(kStagingNode);
    if (Succeeded(r)) r = WriteEntries(storage, serializer, kSchedulesNode);
    if (Failed(r)) return r;
  }
  const result_t flushed = storage->Flush();
  if (Succeeded(flushed) && modified) {
    context_.modified = false;
    // Deleted slots lose the mark too: they are gone from the medium now and
    // may be reused.
    for (std::uint32_t index = 0; index < slots_.size(); ++index) {
      ScheduleSlot& slot = slots_[index];
      const bool unsaved_deletion = slot.has(marks::kDeleted) && slot.has(marks::kModified);
      slot.marks &= ~marks::kModified;
      if (unsaved_deletion) NoteIfFree(index);
    }
  }
  return flushed;
}

result_t ScheduleSet::WriteEntries(IStorageNode* storage, IStorageSerializer* serializer,
                                   const char* name) {
  (void)storage->RemoveNode(name);
  Node schedules;
  if (result_t r = storage->AddNode(name, schedules.Out()); Failed(r) || !schedules) {
    if (Succeeded(r)) r = results::kUnexpected;
    ZUN_TRACE_ERROR(tracer_.get())
        << "sched\tCannot add node \"" << name << "\". code=" << Hex(static_cast<std::uint32_t>(r));
    return r;
  }
  result_t first_failure = results::kOk;
  for (ScheduleSlot& slot : slots_) {
    if (slot.has(marks::kDeleted)) continue;
    Node node;
    if (result_t r = schedules->AddNode(kDescriptorNode, node.Out()); Failed(r) || !node) {
      if (Succeeded(r)) r = results::kUnexpected;
      TraceStorageFailure(tracer_.get(), "Cannot add schedule descriptor node", r);
      if (Succeeded(first_failure)) first_failure = r;
      continue;
    }
    slot.stored.lastDeliveryTimeForStorage = slot.last_delivery;
    if (result_t r = serializer->Serialize(node.get(), &slot.stored, DescriptorOf<ScheduleEntry>());
        Failed(r)) {
      TraceStorageFailure(tracer_.get(), "Cannot save schedule descriptor", r);
      if (Succeeded(first_failure)) first_failure = r;
    }
  }
  return first_failure;
}

}  // namespace zun::scheduler
