#include "host/transport/reader_seat.h"

#include <chrono>

#include "host/transport/spin.h"

namespace zunhost::transport {

namespace {
// Longer than one call's round trip, so that the next call's request finds
// the waiting reader still spinning.
constexpr auto kSpinFor = std::chrono::microseconds(30);
}  // namespace

bool ReaderSeat::TryClaim() noexcept {
  bool expected = false;
  return !taken_.load() && taken_.compare_exchange_strong(expected, true);
}

bool ReaderSeat::Take() noexcept {
  waiting_.fetch_add(1);
  bool claimed = false;
  SpinFor(kSpinFor, [&] { return ended_.load() || (claimed = TryClaim()); });
  if (!claimed && !ended_.load()) {
    std::unique_lock guard(lock_);
    // Counted before the seat is looked at again (both sequentially
    // consistent): a Pass either sees the sleeper or leaves the seat free
    // for it to see.
    sleeping_.fetch_add(1);
    free_.wait(guard, [&] { return ended_.load() || (claimed = TryClaim()); });
    sleeping_.fetch_sub(1);
  }
  waiting_.fetch_sub(1);
  if (ended_.load()) {
    if (claimed) Leave();
    return false;
  }
  return true;
}

void ReaderSeat::Wake() noexcept {
  if (sleeping_.load() == 0) return;
  {
    // Taken and let go, so that a sleeper between its check and its wait
    // is not missed.
    std::lock_guard guard(lock_);
  }
  free_.notify_one();
}

bool ReaderSeat::Pass() noexcept {
  if (waiting_.load() == 0) return false;
  taken_.store(false);
  Wake();
  return true;
}

void ReaderSeat::Leave() noexcept {
  taken_.store(false);
  Wake();
}

bool ReaderSeat::End() noexcept {
  if (ended_.exchange(true)) return false;
  // Every reader waiting for the seat leaves.
  std::lock_guard guard(lock_);
  free_.notify_all();
  return true;
}

}  // namespace zunhost::transport
