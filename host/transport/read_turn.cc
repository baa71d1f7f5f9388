#include "host/transport/read_turn.h"

#include <chrono>

#include "host/transport/spin.h"

namespace zunhost::transport {

namespace {
// Longer than a caller needs from its reply's arrival to giving the turn
// back (the reply woke both, and the caller may wake later); past it the
// waiter sleeps, and the caller's give has to wake it.
constexpr auto kSpinFor = std::chrono::microseconds(20);
}  // namespace

bool ReadTurn::TryTake() noexcept {
  std::uint32_t expected = kFree;
  return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                        std::memory_order_relaxed);
}

void ReadTurn::Give() noexcept {
  state_.store(kFree, std::memory_order_release);
  gives_.fetch_add(1, std::memory_order_seq_cst);
  // The waiter counts itself before it looks again (both sequentially
  // consistent), so either it sees this give or this sees it waiting.
  if (waiting_.load(std::memory_order_seq_cst) != 0) gives_.notify_all();
}

void ReadTurn::WaitWhileTaken() noexcept {
  const std::uint32_t seen = gives_.load(std::memory_order_acquire);
  const auto given = [&] {
    return gives_.load() != seen || state_.load() != kTaken;
  };
  if (SpinFor(kSpinFor, given)) return;
  waiting_.fetch_add(1, std::memory_order_seq_cst);
  while (!given()) gives_.wait(seen, std::memory_order_acquire);
  waiting_.fetch_sub(1, std::memory_order_relaxed);
}

void ReadTurn::Seal() noexcept {
  for (;;) {
    std::uint32_t expected = kFree;
    if (state_.compare_exchange_strong(expected, kSealed, std::memory_order_acquire)) return;
    if (expected == kSealed) return;
    WaitWhileTaken();
  }
}

}  // namespace zunhost::transport
