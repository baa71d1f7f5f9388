/*
 * Does the bookkeeping by which a source gives blocks back in two steps. A promise first moves
 * blocks from the packed counts to the open duty, which needs no source lock. Whoever next holds
 * that lock then has the source free them, or settles the duty as a plain number once the source
 * is detached. Closing relies on this order: detach, then settle what is still open, so that the
 * duty is 0 at destruction.
 */
#include "zun/source/system/cache/source_state.h"

#include <algorithm>

#include "platform/check/internal_check.h"
#include "zun/source/system/cache/cached_source.h"

namespace zun::cache {

SourceState::SourceState(CachedSourceImpl* source, std::uint32_t sector_size,
                         std::uint32_t private_block_count) noexcept
    : source_(source),
      source_id_(source),
      sector_size_(sector_size),
      private_block_count_(private_block_count) {}

SourceState::~SourceState() { ZUN_INTERNAL_CHECK(duty_.load() == 0); }

void SourceState::CountNewBlock(bool is_private) noexcept {
  // One addition raises both halves, so a reader never sees a private block that is missing from
  // the block count.
  counts_.fetch_add(Pack(1, is_private ? 1 : 0), std::memory_order_acq_rel);
}

bool SourceState::UncountBlock() noexcept {
  std::uint64_t current = counts_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t blocks = Blocks(current);
    if (!ZUN_INTERNAL_CHECK(blocks > 0)) return false;
    // Blocks that are not private go first. With 3 blocks, 2 of them private, the private count
    // stays 2 and the answer is false; the next call leaves 1 and 1 and answers true.
    const std::uint32_t private_blocks = std::min(Private(current), blocks - 1);
    if (counts_.compare_exchange_weak(current, Pack(blocks - 1, private_blocks),
                                      std::memory_order_acq_rel)) {
      return private_blocks != Private(current);
    }
  }
}

void SourceState::TakeCounts(std::uint32_t* blocks, std::uint32_t* private_blocks) noexcept {
  const std::uint64_t counts = counts_.exchange(0, std::memory_order_acq_rel);
  *blocks = Blocks(counts);
  *private_blocks = Private(counts);
}

std::uint32_t SourceState::Promise(std::uint64_t wanted, std::uint64_t* private_bytes) noexcept {
  std::uint64_t current = counts_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t blocks = Blocks(current);
    if (blocks <= private_block_count_ || wanted == 0) return 0;
    // With 10 blocks, a private block count of 4 and 8 wanted, 6 are promised and 4 stay. If 5
    // were counted private, that count drops to 4 and one sector's bytes are added to the private
    // bytes.
    const auto promised =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, blocks - private_block_count_));
    const std::uint32_t left = blocks - promised;
    // Private grants beyond the private block count (a source that had
    // nothing to swap asked for them) end with the blocks given up, so the
    // manager's private total keeps matching what the sources hold.
    const std::uint32_t private_left = std::min(Private(current), left);
    // A failed exchange reloads the counts, and everything above is worked out again from them.
    // Duty and private bytes change only after success, so a retry adds nothing twice.
    if (counts_.compare_exchange_weak(current, Pack(left, private_left),
                                      std::memory_order_acq_rel)) {
      duty_.fetch_add(promised, std::memory_order_acq_rel);
      *private_bytes += std::uint64_t{Private(current) - private_left} * sector_size_;
      return promised;
    }
  }
}

std::uint32_t SourceState::ReleaseExcessBlocks(std::uint64_t* amount,
                                               std::uint64_t* private_bytes) noexcept {
  if (*amount == 0) return 0;
  // Rounds up to whole blocks: 5000 bytes with 4096-byte sectors want 2 blocks. Their 8192 bytes
  // exceed the amount, so the subtraction is capped to end at 0 instead of wrapping.
  const std::uint64_t wanted = (*amount + sector_size_ - 1) / sector_size_;
  const std::uint32_t promised = Promise(wanted, private_bytes);
  const std::uint64_t bytes = std::uint64_t{promised} * sector_size_;
  *amount -= std::min(*amount, bytes);
  return promised;
}

void SourceState::FreeDutyBlocks(std::uint32_t count, std::uint64_t* freed) noexcept {
  // Must not wait here, as the calling thread may hold another source's lock. The promise stays in
  // the duty and nothing is added to the freed bytes.
  if (!lock_.TryEnter()) return;
  struct Leave {
    platform::CriticalSection& lock;
    ~Leave() { lock.Leave(); }
  } leave{lock_};
  if (source_) {
    // Promises that others left to the source while it was busy are kept
    // here as well; the caller counts their bytes with its own.
    std::uint32_t all = std::max(count, duty_.load(std::memory_order_acquire));
    source_->FreeMemoryUnsafe(&all, freed);
    return;
  }
  // The source is gone, so only numbers change. Capping at the open duty keeps bytes from being
  // counted again when closing has already settled the promises: with a duty of 0 nothing is
  // added.
  std::uint32_t duty = duty_.load(std::memory_order_acquire);
  std::uint32_t settled;
  do {
    settled = std::min(duty, count);
  } while (!duty_.compare_exchange_weak(duty, duty - settled, std::memory_order_acq_rel));
  *freed += std::uint64_t{settled} * sector_size_;
}

void SourceState::ShrinkOlderThan(std::uint64_t threshold, std::uint64_t* freed,
                                  std::uint64_t* private_bytes) noexcept {
  // Waits for the lock, unlike FreeDutyBlocks, so the caller may not hold the lock of any source.
  platform::CriticalSectionLock guard(lock_);
  if (!source_) return;
  const std::uint32_t aged = source_->CountSectorsOlderThan(threshold);
  Promise(aged, private_bytes);
  // With every promise still open, as in FreeDutyBlocks.
  std::uint32_t all = duty_.load(std::memory_order_acquire);
  if (all > 0) source_->FreeMemoryUnsafe(&all, freed);
}

void SourceState::DetachSource() noexcept {
  // Taking the lock lets a release in progress finish with the source before the pointer is
  // cleared.
  platform::CriticalSectionLock guard(lock_);
  source_ = nullptr;
}

std::uint32_t SourceState::SettleDuty() noexcept {
  platform::CriticalSectionLock guard(lock_);
  return duty_.exchange(0, std::memory_order_acq_rel);
}

void SourceState::DischargeOneDuty() noexcept { duty_.fetch_sub(1, std::memory_order_acq_rel); }

std::uint32_t SourceState::CancelDuty(std::uint32_t count) noexcept {
  // Cancels no more than is open: a duty of 2 and a count of 5 cancel 2. The blocks come back as
  // not private, because the promise may already have taken them off the private count.
  std::uint32_t duty = duty_.load(std::memory_order_acquire);
  std::uint32_t cancelled;
  do {
    cancelled = std::min(duty, count);
  } while (!duty_.compare_exchange_weak(duty, duty - cancelled, std::memory_order_acq_rel));
  // The blocks were never given back, so they count as the source's again.
  counts_.fetch_add(Pack(cancelled, 0), std::memory_order_acq_rel);
  return cancelled;
}

}  // namespace zun::cache
