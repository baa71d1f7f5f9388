// The seat of a connection's reader threads: the one holding it waits for
// the socket and reads; the other waits for the seat. A reader that is to
// serve a request itself first passes the seat on, so that someone reads
// while it serves, however long that takes.
//
// A reader waiting for the seat spins for a moment before it sleeps: calls
// that follow each other closely then pass the seat without waking anyone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zunhost::transport {

class ReaderSeat {
 public:
  ReaderSeat() = default;
  ReaderSeat(const ReaderSeat&) = delete;
  ReaderSeat& operator=(const ReaderSeat&) = delete;

  // Waits for the seat and takes it; false once End ran.
  bool Take() noexcept;
  // Hands the seat to a reader waiting in Take: false (the seat stays) when
  // none does.
  bool Pass() noexcept;
  // Gives the seat up for whoever comes next.
  void Leave() noexcept;
  // Ends the seat's use: Take answers false from now on. True the first
  // time only.
  bool End() noexcept;
  bool ended() const noexcept { return ended_.load(); }

 private:
  bool TryClaim() noexcept;
  void Wake() noexcept;

  std::atomic<bool> taken_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::uint32_t> waiting_{0};   // in Take, spinning or asleep
  std::atomic<std::uint32_t> sleeping_{0};  // in Take, asleep
  std::mutex lock_;
  std::condition_variable free_;
};

}  // namespace zunhost::transport
