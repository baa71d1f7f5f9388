// Task wrapper blocks that a pool keeps for its next tasks: a producer then
// need not allocate what a worker has just freed on another thread, which
// sends both to the allocator's slow paths.
//
// Whoever frees a wrapper puts its block on a lock-free stack; a producer
// takes the whole stack at once (no ABA: nothing is popped one by one) into
// a spare list that one producer at a time uses (another one allocates).
// At most about kMaxCached blocks wait; the rest go back to the heap. The
// producers lower the count in steps, so that they seldom touch the line
// the freeing threads write.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace zun::services::detail {

class WrapperCache {
 public:
  static constexpr std::uint32_t kMaxCached = 1024;

  WrapperCache() = default;
  WrapperCache(const WrapperCache&) = delete;
  WrapperCache& operator=(const WrapperCache&) = delete;
  ~WrapperCache() {
    FreeList(returned_.exchange(nullptr));
    FreeList(spare_);
  }

  // A block of at least one wrapper's size, or null (allocate one).
  void* Take() noexcept {
    if (taking_.exchange(true, std::memory_order_acquire)) return nullptr;
    Block* block = spare_;
    if (!block) block = returned_.exchange(nullptr, std::memory_order_acquire);
    if (block) {
      spare_ = block->next;
      block->~Block();
      if (++taken_ == kCountStep || !spare_) {
        cached_.fetch_sub(taken_, std::memory_order_relaxed);
        taken_ = 0;
      }
    }
    taking_.store(false, std::memory_order_release);
    return block;
  }

  // Takes back the block of a destroyed wrapper (made by operator new).
  void Put(void* memory) noexcept {
    if (cached_.load(std::memory_order_relaxed) >= kMaxCached) {
      ::operator delete(memory);
      return;
    }
    cached_.fetch_add(1, std::memory_order_relaxed);
    Block* block = new (memory) Block;
    block->next = returned_.load(std::memory_order_relaxed);
    while (!returned_.compare_exchange_weak(block->next, block, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
  }

 private:
  static constexpr std::uint32_t kCountStep = 64;

  struct Block {
    Block* next = nullptr;
  };

  static void FreeList(Block* block) noexcept {
    while (block) {
      Block* next = block->next;
      ::operator delete(block);
      block = next;
    }
  }

  // Written by every thread that frees.
  alignas(64) std::atomic<Block*> returned_{nullptr};
  std::atomic<std::uint32_t> cached_{0};  // on the stack or spare, or taken of late
  // Producers only.
  alignas(64) std::atomic<bool> taking_{false};
  Block* spare_ = nullptr;   // guarded by taking_
  std::uint32_t taken_ = 0;  // taken, not yet counted off
};

}  // namespace zun::services::detail
