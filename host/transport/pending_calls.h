// The calls of one side that wait for their reply, by call id.
//
// A waiting caller sleeps on a slot of its own. Slots are kept for reuse
// and never freed while the table lives, so the thread that ends a call can
// wake the caller after letting the lock go (the caller then takes the lock
// once, not twice); a wake that comes late finds the slot reused and is
// spurious for its new caller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/result.h"

namespace zunhost::transport {

class PendingCalls {
 public:
  class Slot;
  struct Ticket {
    std::uint64_t id = 0;
    Slot* slot = nullptr;
  };

  PendingCalls() = default;
  PendingCalls(const PendingCalls&) = delete;
  PendingCalls& operator=(const PendingCalls&) = delete;

  // A new call (id never 0, never reused) whose reply goes to `reply`. 0,
  // or the code of FailAll once that ran, or 0x80000041.
  zun::result_t Add(zun::remoting::ByteVector* reply, Ticket* ticket) noexcept;
  // Gives up a call that will get no reply (its request was not sent).
  void Remove(const Ticket& ticket) noexcept;
  // Ends the call `id`: a reply moves `payload` into the caller's vector, a
  // failure leaves it alone. False when no such call waits.
  bool Complete(std::uint64_t id, zun::result_t result,
                zun::remoting::ByteVector&& payload) noexcept;
  // Whether the call has ended (Wait would not block).
  bool Ended(const Ticket& ticket) const noexcept;
  // Blocks until the call is ended and answers its result.
  zun::result_t Wait(const Ticket& ticket) noexcept;
  // Ends every waiting call with `code` and refuses later ones with it.
  void FailAll(zun::result_t code) noexcept;

  std::size_t size() const noexcept;

  class Slot {
   private:
    friend class PendingCalls;
    zun::remoting::ByteVector* reply_ = nullptr;
    zun::result_t result_ = 0;
    bool done_ = false;
    std::condition_variable done_signal_;
  };

 private:
  void Recycle(Slot* slot) noexcept;

  mutable std::mutex lock_;
  std::unordered_map<std::uint64_t, Slot*> calls_;
  std::deque<Slot> slots_;   // stable addresses
  std::vector<Slot*> free_;  // reserved for every slot: recycling never allocates
  std::uint64_t last_id_ = 0;
  zun::result_t failure_ = 0;
};

}  // namespace zunhost::transport
