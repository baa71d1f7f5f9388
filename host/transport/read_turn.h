// Who reads the socket of a connection right now: one thread at a time
// takes frames off it, so that a frame's messages stay together.
//
// Readers are the connection's reader threads and callers waiting for a
// reply: a caller whose turn it is reads its own reply (and whatever comes
// before it) instead of sleeping until a reader thread hands it over. The
// turn is taken without waiting; a thread that finds it taken either waits
// for it to be free (a reader thread) or for its reply (a caller).
#pragma once

#include <atomic>
#include <cstdint>

namespace zunhost::transport {

class ReadTurn {
 public:
  ReadTurn() = default;
  ReadTurn(const ReadTurn&) = delete;
  ReadTurn& operator=(const ReadTurn&) = delete;

  // True when the turn was free and is now the caller's.
  bool TryTake() noexcept;
  // Gives the turn back; wakes a thread waiting for it.
  void Give() noexcept;
  // Returns once the turn has been given back (or is free or sealed), even
  // if another thread has taken it again since; does not take it. Spins
  // for a moment first: a caller holds it only until its reply is in.
  void WaitWhileTaken() noexcept;
  // Waits for the turn to be free and keeps it for ever: no one reads after
  // this (the descriptor is about to close).
  void Seal() noexcept;
  bool sealed() const noexcept { return state_.load(std::memory_order_acquire) == kSealed; }

 private:
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint32_t kTaken = 1;
  static constexpr std::uint32_t kSealed = 2;

  std::atomic<std::uint32_t> state_{kFree};
  std::atomic<std::uint32_t> gives_{0};  // counts Give, for the waiters
  std::atomic<std::uint32_t> waiting_{0};
};

}  // namespace zunhost::transport
