/*
 * Keeps the attached receivers in one array ordered by id. Lookups, insertions and removals bisect
 * for a position under the lock and then compare the id found there, because the lower bound may
 * be a larger id or the end. The same order lets the list of ids be copied out ascending without a
 * sort.
 */
#include "zun/source/scheduler/set/receiver_map.h"

#include <algorithm>

#include "zun/rtl/trace_formatter.h"
#include "zun/source/scheduler/schedules/schedule_text.h"

namespace zun::scheduler {

namespace {

using Entry = std::pair<ReceiverId, InterfacePtr<IScheduleReceiver>>;

// The first entry whose id is not less than `id`.
template <class Entries>
auto LowerBound(Entries& entries, const ReceiverId& id) {
  return std::lower_bound(
      entries.begin(), entries.end(), id,
      [](const Entry& e, const ReceiverId& wanted) { return e.first < wanted; });
}

}  // namespace

ReceiverMap::ReceiverMap(ITracer* tracer) : tracer_(tracer) {}

ReceiverMap::~ReceiverMap() = default;

result_t ReceiverMap::AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) {
  if (!receiver) return results::kInvalidArgument;
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tattached receiver: " << ReceiverIdText(id) << " = "
                                << Hex(static_cast<const void*>(receiver));
  // A replaced receiver is released after the lock: its last Release may
  // run any code.
  InterfacePtr<IScheduleReceiver> replaced(receiver);
  {
    std::lock_guard guard(lock_);
    auto at = LowerBound(entries_, id);
    if (at != entries_.end() && at->first == id) {
      // The entry now owns the new receiver and `replaced` the old one, which goes when the
      // function returns.
      std::swap(at->second, replaced);
    } else {
      // `at` is the first larger id, or the end, so inserting there keeps the array sorted.
      entries_.emplace(at, id, std::move(replaced));
    }
  }
  return results::kOk;
}

result_t ReceiverMap::DetachReceiver(const ReceiverId& id) {
  ZUN_TRACE_INFO(tracer_.get()) << "sched\tdetached receiver: " << ReceiverIdText(id);
  // Declared outside the inner block, so that the reference taken from the entry is dropped after
  // the unlock.
  InterfacePtr<IScheduleReceiver> detached;
  {
    std::lock_guard guard(lock_);
    auto at = LowerBound(entries_, id);
    if (at == entries_.end() || at->first != id) return results::kFalse;
    detached = std::move(at->second);
    entries_.erase(at);
  }
  return results::kOk;
}

result_t ReceiverMap::GetReceiverIds(std::vector<ReceiverId>* ids) {
  if (!ids) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  // The list may already hold ids, which are kept: 2 present and 3 attached reserve room for 5.
  ids->reserve(ids->size() + entries_.size());
  for (const Entry& e : entries_) ids->push_back(e.first);
  return results::kOk;
}

result_t ReceiverMap::GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) {
  std::lock_guard guard(lock_);
  auto at = LowerBound(entries_, id);
  if (at == entries_.end() || at->first != id) {
    ZUN_TRACE_DETAIL(tracer_.get())
        << "sched\tget receiver: " << ReceiverIdText(id) << " = <not found>";
    // The caller's pointer is cleared on failure, so it cannot keep an old value.
    if (receiver) *receiver = nullptr;
    return results::kNotFound;
  }
  // Without an output pointer this is a mere test for presence, and no reference is taken.
  if (!receiver) return results::kOk;
  *receiver = InterfacePtr<IScheduleReceiver>(at->second).Detach();
  ZUN_TRACE_DETAIL(tracer_.get()) << "sched\tget receiver: " << ReceiverIdText(id) << " = "
                                  << Hex(static_cast<const void*>(*receiver));
  return results::kOk;
}

// The answer can be outdated as soon as the lock is released. ScheduleSet::ScheduleFailed asks
// while holding its own lock, so calling into the set from under this one would invert the lock
// order.
bool ReceiverMap::FindReceiver(const ReceiverId& id) {
  std::lock_guard guard(lock_);
  auto at = LowerBound(entries_, id);
  const bool found = at != entries_.end() && at->first == id;
  ZUN_TRACE_DETAIL(tracer_.get()) << "sched\tfind receiver: " << ReceiverIdText(id)
                                  << (found ? " = <found>" : " = <not found>");
  return found;
}

}  // namespace zun::scheduler
