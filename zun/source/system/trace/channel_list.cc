/*
 * Fans each record out to the member channels under a shared lock and changes the membership under
 * an exclusive one. Taking the lock can fail, so each method checks the guard and returns its
 * failure with the list untouched.
 */
#include "zun/source/system/trace/channel_list.h"

namespace zun::services {

result_t TraceChannelList::Write(const TraceRecord& record) noexcept {
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  // Members' results are dropped: a failing channel neither stops the others nor shows in the
  // answer.
  for (const auto& channel : channels_) channel->Write(record);
  return results::kOk;
}

result_t TraceChannelList::AddChannel(ITraceChannel* channel) noexcept {
  if (!channel) return results::kInvalidArgument;
  try {
    // Owns the reference until the move, so a failed lock or a throwing push_back gives it back.
    InterfacePtr<ITraceChannel> held(channel);
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    channels_.push_back(std::move(held));
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t TraceChannelList::RemoveChannel(ITraceChannel* channel) noexcept {
  if (!channel) return results::kInvalidArgument;
  InterfacePtr<ITraceChannel> removed;  // released after the lock is left
  {
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    for (auto it = channels_.begin(); it != channels_.end(); ++it) {
      if (it->get() == channel) {
        removed = std::move(*it);
        channels_.erase(it);
        // Stops at the first match: a channel added twice gets each record twice and needs two
        // removals.
        break;
      }
    }
  }
  return removed ? results::kOk : results::kNotFound;
}

}  // namespace zun::services
