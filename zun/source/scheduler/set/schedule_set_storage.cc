// The stored form of the schedule set: one node "schedules" holding one
// "descriptor" node per live entry, each a ScheduleEntry written by the
// storage serializer, and while a save is under way a trial copy of it.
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
// The trial copy a save writes and flushes before it rewrites "schedules".
// Its value "count", written after its last entry, is the number of its
// entries: only a trial node whose count matches its children is complete.
constexpr const char kTrialNode[] = "schedules_new";
constexpr const char kTrialCount[] = "count";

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

// The trial node when it is complete, else null.
Node CompleteTrial(IStorageNode* storage) {
  Node trial;
  if (Failed(storage->GetNode(kTrialNode, trial.Out())) || !trial) return {};
  Variant count = Variant::Of<variant_tags::kUInt32>(0);
  std::uint32_t children = 0;
  if (Failed(trial->GetValue(kTrialCount, &count, nullptr)) ||
      Failed(trial->GetNodesCount(&children)) || children != *count.Value<variant_tags::kUInt32>())
    return {};
  return trial;
}

// Removes the child `name`; 0 when it is gone afterwards. A storage answers
// a failure for a node that is not there, and one that keeps a node it could
// not remove would add the new entries to the old ones.
result_t RemoveChild(IStorageNode* storage, const char* name) {
  const result_t removed = storage->RemoveNode(name);
  Node left;
  if (Failed(storage->GetNode(name, left.Out())) || !left) return results::kOk;
  return Failed(removed) ? removed : results::kUnexpected;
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
  // A complete trial copy means the last save did not finish rewriting
  // "schedules": the copy holds its newest complete entries. The set is
  // modified so that the next save makes "schedules" whole again.
  if (Node trial = CompleteTrial(storage)) {
    ZUN_TRACE_ERROR(tracer_.get())
        << "sched\tSchedules read from \"" << kTrialNode << "\": the last save did not finish";
    trial_only_copy_ = true;
    context_.modified = true;
    return ReadEntriesOf(trial.get(), serializer);
  }
  trial_only_copy_ = false;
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
  return ReadEntriesOf(schedules.get(), serializer);
}

result_t ScheduleSet::ReadEntriesOf(IStorageNode* schedules, IStorageSerializer* serializer) {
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
  if (!context_.modified) return storage->Flush();
  // On a failure the set stays modified, so the next save writes everything
  // again.
  const result_t flushed = WriteAllEntries(storage, serializer);
  if (Failed(flushed)) return flushed;
  context_.modified = false;
  // Deleted slots lose the mark too: they are gone from the medium now and
  // may be reused.
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    ScheduleSlot& slot = slots_[index];
    const bool unsaved_deletion = slot.has(marks::kDeleted) && slot.has(marks::kModified);
    slot.marks &= ~marks::kModified;
    if (unsaved_deletion) NoteIfFree(index);
  }
  return flushed;
}

result_t ScheduleSet::WriteAllEntries(IStorageNode* storage, IStorageSerializer* serializer) {
  // A failure may come anywhere, from a storage that writes through or one
  // that writes its whole tree when it is released. So one complete copy of
  // the entries is always left: the trial node is written and flushed before
  // "schedules" is rewritten, and goes only once "schedules" is flushed.
  if (!trial_only_copy_) {
    result_t r = WriteEntries(storage, serializer, kTrialNode, true);
    if (Succeeded(r)) r = storage->Flush();
    if (Failed(r)) {
      (void)storage->RemoveNode(kTrialNode);  // "schedules" is still whole
      return r;
    }
    trial_only_copy_ = true;
  }
  // While the trial node is the one complete copy, only "schedules" is
  // written, until it is whole again.
  result_t flushed = WriteEntries(storage, serializer, kSchedulesNode, false);
  if (Succeeded(flushed)) flushed = storage->Flush();
  if (Failed(flushed)) return flushed;
  trial_only_copy_ = false;
  // A trial copy left behind would be read at the next load in place of
  // "schedules": an older one would bring back older entries.
  result_t removed = RemoveChild(storage, kTrialNode);
  if (Succeeded(removed)) removed = storage->Flush();
  if (Failed(removed)) {
    TraceStorageFailure(tracer_.get(), "Cannot remove the trial copy of the schedules", removed);
    return removed;
  }
  return flushed;
}

result_t ScheduleSet::WriteEntries(IStorageNode* storage, IStorageSerializer* serializer,
                                   const char* name, bool with_count) {
  if (result_t r = RemoveChild(storage, name); Failed(r)) {
    ZUN_TRACE_ERROR(tracer_.get()) << "sched\tCannot remove node \"" << name
                                   << "\". code=" << Hex(static_cast<std::uint32_t>(r));
    return r;
  }
  Node schedules;
  if (result_t r = storage->AddNode(name, schedules.Out()); Failed(r) || !schedules) {
    if (Succeeded(r)) r = results::kUnexpected;
    ZUN_TRACE_ERROR(tracer_.get())
        << "sched\tCannot add node \"" << name << "\". code=" << Hex(static_cast<std::uint32_t>(r));
    return r;
  }
  result_t first_failure = results::kOk;
  std::uint32_t written = 0;
  for (ScheduleSlot& slot : slots_) {
    if (slot.has(marks::kDeleted)) continue;
    Node node;
    if (result_t r = schedules->AddNode(kDescriptorNode, node.Out()); Failed(r) || !node) {
      if (Succeeded(r)) r = results::kUnexpected;
      TraceStorageFailure(tracer_.get(), "Cannot add schedule descriptor node", r);
      if (Succeeded(first_failure)) first_failure = r;
      continue;
    }
    ++written;
    slot.stored.lastDeliveryTimeForStorage = slot.last_delivery;
    if (result_t r = serializer->Serialize(node.get(), &slot.stored, DescriptorOf<ScheduleEntry>());
        Failed(r)) {
      TraceStorageFailure(tracer_.get(), "Cannot save schedule descriptor", r);
      if (Succeeded(first_failure)) first_failure = r;
    }
  }
  if (Failed(first_failure)) return first_failure;
  // A storage whose child names are unique (the registry storage) opens the
  // one "descriptor" again for every entry: what it keeps is not the set.
  std::uint32_t kept = 0;
  if (result_t r = schedules->GetNodesCount(&kept); Failed(r) || kept != written) {
    if (Succeeded(r)) r = results::kFound;
    TraceStorageFailure(tracer_.get(), "Storage cannot keep schedule descriptors apart", r);
    return r;
  }
  if (!with_count) return results::kOk;
  // Last: what makes the trial copy complete.
  if (result_t r =
          schedules->SetValue(kTrialCount, Variant::Of<variant_tags::kUInt32>(written), nullptr);
      Failed(r)) {
    TraceStorageFailure(tracer_.get(), "Cannot complete the trial copy of the schedules", r);
    return r;
  }
  return results::kOk;
}

}  // namespace zun::scheduler
