#include "host/transport/read_turn.h"

#include <chrono>

#include "host/transport/spin.h"

namespace zunhost::transport {

namespace {
// About the time a caller needs from its reply's arrival to giving the turn
// back (the reply woke both); past it the waiter sleeps.
constexpr auto kSpinFor = std::chrono::microseconds(5);
}  // namespace

bool ReadTurn::TryTake() noexcept {
  std::uint32_t expected = kFree;
  return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                        std::memory_order_relaxed);
}

void ReadTurn::Give() noexcept {
  state_.store(kFree, std::memory_order_release);
  // The waiter counts itself before it checks the state (both seq_cst), so
  // either it sees the turn free or this sees it waiting.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (waiting_.load(std::memory_order_relaxed) != 0) state_.notify_all();
}

void ReadTurn::WaitWhileTaken() noexcept {
  if (SpinFor(kSpinFor, [this] { return state_.load(std::memory_order_acquire) != kTaken; }))
    return;
  waiting_.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (state_.load(std::memory_order_acquire) != kTaken) break;
    state_.wait(kTaken, std::memory_order_acquire);
  }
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
