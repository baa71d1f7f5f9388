// The part of a cached source that the memory cache manager shares: the
// source's lock, its block counts and the blocks it has promised to give
// back. The manager holds it by a counted reference, so it can settle a
// promise with a source that closed meanwhile.
//
// Lock order: a source's lock, then the manager's. The manager changes the
// counts here under its own lock without the source's (they are atomic).
// A source that reclaims memory holds its own lock, so it only tries the
// lock of the source that promised blocks: a busy source keeps the promise
// itself at the end of its current operation. No thread ever waits for one
// source's lock while holding another's.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync/critical_section.h"

namespace zun {
class CachedSourceImpl;
}

namespace zun::cache {

class SourceState {
 public:
  SourceState(CachedSourceImpl* source, std::uint32_t sector_size,
              std::uint32_t private_block_count) noexcept;
  // Every promise is settled by then (internal check).
  ~SourceState();
  SourceState(const SourceState&) = delete;
  SourceState& operator=(const SourceState&) = delete;

  // Guards the source's sectors, size and blocks.
  platform::CriticalSection& lock() noexcept { return lock_; }

  // The source's address, for trace lines; fixed for the state's life.
  const void* source_id() const noexcept { return source_id_; }
  std::uint32_t sector_size() const noexcept { return sector_size_; }
  std::uint32_t private_block_count() const noexcept { return private_block_count_; }

  // Blocks the source holds and has not promised away.
  std::uint32_t blocks() const noexcept { return Blocks(counts_.load(std::memory_order_acquire)); }
  // How many of those the manager counts as private. Never above blocks().
  std::uint32_t private_blocks() const noexcept {
    return Private(counts_.load(std::memory_order_acquire));
  }
  // Blocks promised and not yet given back.
  std::uint32_t duty() const noexcept { return duty_.load(std::memory_order_acquire); }

  // The source took a block the manager granted (as private or not).
  void CountNewBlock(bool is_private) noexcept;
  // The source gave one block up of its own accord; answers whether the
  // manager had counted it private.
  bool UncountBlock() noexcept;
  // Unregistering: answers the blocks and private blocks and zeroes both.
  void TakeCounts(std::uint32_t* blocks, std::uint32_t* private_blocks) noexcept;

  // Manager, under its lock: when `*amount` is not 0 and the source holds
  // more blocks than its private block count, promises up to
  // ceiling(*amount / sector size) of the excess and lowers `*amount` by
  // their bytes (not below 0). Answers the blocks promised (0: nothing to
  // give); `*private_bytes` grows by the bytes the manager no longer counts
  // as private.
  std::uint32_t ReleaseExcessBlocks(std::uint64_t* amount, std::uint64_t* private_bytes) noexcept;

  // Manager, without its lock: carries out up to `count` promised blocks,
  // writing dirty ones back, and adds their bytes to `*freed`. With the
  // source gone the promise is settled by bookkeeping (its blocks went with
  // it). Promises that cannot be carried out are cancelled: those blocks
  // stay with the source and count as its own again. When the source is
  // busy nothing is freed here: the promise is kept by the next holder of
  // the source's lock (at the latest when the source's own operation ends),
  // who frees every open promise and counts its bytes.
  void FreeDutyBlocks(std::uint32_t count, std::uint64_t* freed) noexcept;

  // Manager, without its lock: promises and frees at once as many blocks
  // beyond the private block count as the source has sectors last accessed
  // before `threshold` (and keeps any promise still open).
  void ShrinkOlderThan(std::uint64_t threshold, std::uint64_t* freed,
                       std::uint64_t* private_bytes) noexcept;

  // Closing: from now on promises are settled by bookkeeping.
  void DetachSource() noexcept;
  // Closing, once unregistered: the promises still open are settled with
  // the source's own blocks; answers how many blocks they were.
  std::uint32_t SettleDuty() noexcept;

  // The source, under its lock, while carrying out promises.
  void DischargeOneDuty() noexcept;
  // Cancels up to `count` promises; answers how many.
  std::uint32_t CancelDuty(std::uint32_t count) noexcept;

 private:
  // Blocks in the low half, private blocks in the high half: the two change
  // together in one step.
  static std::uint32_t Blocks(std::uint64_t counts) noexcept {
    return static_cast<std::uint32_t>(counts);
  }
  static std::uint32_t Private(std::uint64_t counts) noexcept {
    return static_cast<std::uint32_t>(counts >> 32);
  }
  static std::uint64_t Pack(std::uint32_t blocks, std::uint32_t private_blocks) noexcept {
    return (std::uint64_t{private_blocks} << 32) | blocks;
  }
  // Promises up to `wanted` blocks beyond the private block count.
  std::uint32_t Promise(std::uint64_t wanted, std::uint64_t* private_bytes) noexcept;

  platform::CriticalSection lock_;
  CachedSourceImpl* source_;  // guarded by lock_; null once the source closes
  const void* const source_id_;
  const std::uint32_t sector_size_;
  const std::uint32_t private_block_count_;
  std::atomic<std::uint64_t> counts_{0};
  std::atomic<std::uint32_t> duty_{0};
};

}  // namespace zun::cache
