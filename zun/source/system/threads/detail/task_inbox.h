// Where producers leave tasks for a pool without taking the pool's lock: a
// lock-free stack that a holder of the lock takes whole, oldest first, into
// the pool's queue. A producer then costs one compare-and-swap, and the
// workers, not the producers, pay for the lock.
//
// The stack's word also carries two marks of the pool, which only lock
// holders change: "a worker searches" and "a worker can be woken or
// started". A push sees in the same compare-and-swap whether a searching
// worker will find its task, or whether no worker could be called for it
// (they are all busy, and take it when they finish): either way its producer
// need not touch the pool again (the task may already have run and the pool
// gone). A holder that clears the first mark, or sets the second, and then
// looks at the stack sees every push that the old mark sent away. Closing
// the inbox (under the lock) makes later pushes fail.
#pragma once

#include <atomic>
#include <cstdint>

#include "zun/source/system/threads/task_wrapper.h"

namespace zun::services::detail {

static_assert(alignof(TaskWrapper) >= 8, "the inbox keeps its marks in the low bits");

class TaskInbox {
 public:
  // The inbox's word: the newest wrapper and the marks.
  using Word = std::uintptr_t;

  TaskInbox() = default;
  TaskInbox(const TaskInbox&) = delete;
  TaskInbox& operator=(const TaskInbox&) = delete;

  static bool Closed(Word word) noexcept { return word == kClosed; }
  static bool Searching(Word word) noexcept { return (word & kSearching) != 0; }
  static bool Wakeable(Word word) noexcept { return (word & kWakeable) != 0; }

  Word Load() const noexcept { return head_.load(std::memory_order_acquire); }

  // Pushes `wrapper` if the word is still `*word`; else loads the word anew
  // into `*word` and answers false. Never call it on a closed word.
  bool TryPush(TaskWrapper* wrapper, Word* word) noexcept {
    wrapper->inbox_next = Newest(*word);
    const Word pushed = reinterpret_cast<Word>(wrapper) | (*word & kMarks);
    return head_.compare_exchange_weak(*word, pushed, std::memory_order_acq_rel,
                                       std::memory_order_acquire);
  }

  // Whether a push is waiting: a hint for spinning workers.
  bool HasPushes() const noexcept {
    const Word word = head_.load(std::memory_order_relaxed);
    return !Closed(word) && Newest(word) != nullptr;
  }

  // Lock holder only: sets or clears a mark (a closed inbox keeps none).
  void SetSearching(bool on) noexcept { SetMark(kSearching, on); }
  // True when pushes wait in the inbox as the mark changes.
  bool SetWakeable(bool on) noexcept { return SetMark(kWakeable, on); }

  // Lock holder only: calls `take(wrapper)` for every pushed wrapper, oldest
  // first, and empties the inbox (keeping its mark).
  template <class Take>
  void Drain(Take&& take) noexcept {
    const Word word = head_.load(std::memory_order_acquire);
    if (Closed(word) || Newest(word) == nullptr) return;
    // Pushes keep the mark, and only lock holders change it.
    TakeInOrder(Newest(head_.exchange(word & kMarks, std::memory_order_acq_rel)), take);
  }

  // Lock holder only: closes the inbox and hands over what was pushed.
  template <class Take>
  void Close(Take&& take) noexcept {
    const Word word = head_.exchange(kClosed, std::memory_order_acq_rel);
    if (!Closed(word)) TakeInOrder(Newest(word), take);
  }

 private:
  static constexpr Word kSearching = 1;
  static constexpr Word kClosed = 2;  // the whole word
  static constexpr Word kWakeable = 4;
  static constexpr Word kMarks = kSearching | kWakeable;

  static TaskWrapper* Newest(Word word) noexcept {
    return reinterpret_cast<TaskWrapper*>(word & ~(kMarks | kClosed));
  }

  bool SetMark(Word mark, bool on) noexcept {
    Word word = head_.load(std::memory_order_relaxed);
    do {
      if (Closed(word)) return false;
      if (((word & mark) != 0) == on) return Newest(word) != nullptr;
    } while (!head_.compare_exchange_weak(word, on ? word | mark : word & ~mark,
                                          std::memory_order_acq_rel, std::memory_order_relaxed));
    return Newest(word) != nullptr;
  }

  // The stack holds the newest first: reverse it, then take.
  template <class Take>
  static void TakeInOrder(TaskWrapper* newest, Take& take) noexcept {
    TaskWrapper* oldest = nullptr;
    while (newest) {
      TaskWrapper* next = newest->inbox_next;
      newest->inbox_next = oldest;
      oldest = newest;
      newest = next;
    }
    while (oldest) {
      TaskWrapper* next = oldest->inbox_next;
      oldest->inbox_next = nullptr;
      take(oldest);
      oldest = next;
    }
  }

  std::atomic<Word> head_{0};
};

}  // namespace zun::services::detail
