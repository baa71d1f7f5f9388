#include "host/transport/pending_calls.h"

#include <utility>

namespace zunhost::transport {

zun::result_t PendingCalls::Add(zun::remoting::ByteVector* reply, Ticket* ticket) noexcept {
  std::lock_guard guard(lock_);
  if (zun::Failed(failure_)) return failure_;
  try {
    if (free_.empty()) {
      slots_.emplace_back();
      free_.reserve(slots_.size());
      free_.push_back(&slots_.back());
    }
    calls_.emplace(last_id_ + 1, free_.back());
  } catch (...) {
    return zun::results::kOutOfMemory;
  }
  Slot* slot = free_.back();
  free_.pop_back();
  slot->reply_ = reply;
  slot->result_ = 0;
  slot->done_ = false;
  *ticket = {++last_id_, slot};
  return zun::results::kOk;
}

void PendingCalls::Recycle(Slot* slot) noexcept {
  slot->reply_ = nullptr;
  free_.push_back(slot);  // capacity reserved when the slot was made
}

void PendingCalls::Remove(const Ticket& ticket) noexcept {
  std::lock_guard guard(lock_);
  calls_.erase(ticket.id);
  Recycle(ticket.slot);
}

bool PendingCalls::Complete(std::uint64_t id, zun::result_t result,
                            zun::remoting::ByteVector&& payload) noexcept {
  Slot* slot = nullptr;
  {
    std::lock_guard guard(lock_);
    auto it = calls_.find(id);
    if (it == calls_.end()) return false;
    slot = it->second;
    calls_.erase(it);
    // The caller waits until done_: its vector is still there.
    if (zun::Succeeded(result)) *slot->reply_ = std::move(payload);
    slot->result_ = result;
    slot->done_ = true;
  }
  slot->done_signal_.notify_one();
  return true;
}

bool PendingCalls::Ended(const Ticket& ticket) const noexcept {
  std::lock_guard guard(lock_);
  return ticket.slot->done_;
}

zun::result_t PendingCalls::Wait(const Ticket& ticket) noexcept {
  std::unique_lock guard(lock_);
  Slot* slot = ticket.slot;
  slot->done_signal_.wait(guard, [slot] { return slot->done_; });
  const zun::result_t result = slot->result_;
  Recycle(slot);
  return result;
}

void PendingCalls::FailAll(zun::result_t code) noexcept {
  std::vector<Slot*> ended;
  {
    std::lock_guard guard(lock_);
    if (zun::Succeeded(failure_)) failure_ = code;
    try {
      ended.reserve(calls_.size());
    } catch (...) {
    }
    for (auto& [id, slot] : calls_) {
      slot->result_ = code;
      slot->done_ = true;
      // Without room for the list, woken under the lock: correct, slower.
      if (ended.capacity() > ended.size())
        ended.push_back(slot);
      else
        slot->done_signal_.notify_one();
    }
    calls_.clear();
  }
  for (Slot* slot : ended) slot->done_signal_.notify_one();
}

std::size_t PendingCalls::size() const noexcept {
  std::lock_guard guard(lock_);
  return calls_.size();
}

}  // namespace zunhost::transport
