#include "zun/source/system/cache/memory_cache_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/time/file_time.h"
#include "zun/source/system/cache/cached_source.h"
#include "zun/source/system/cache/source_state.h"
#include "zun/source/system/cache/trace_levels.h"

namespace zun {
namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10000;
constexpr std::uint32_t kSectorGranularityMask = 0x1FF;

// Counters only ever give back what they were given; a shortfall is a broken
// invariant, and the counter stops at 0 rather than wrapping.
void Subtract(std::atomic<std::uint64_t>& counter, std::uint64_t bytes) noexcept {
  if (bytes == 0) return;
  std::uint64_t current = counter.load(std::memory_order_acquire);
  std::uint64_t next;
  do {
    next = current >= bytes ? current - bytes : 0;
  } while (!counter.compare_exchange_weak(current, next, std::memory_order_acq_rel));
  if (current < bytes) ZUN_INTERNAL_CHECK_FAILED();
}

}  // namespace

MemoryCacheManagerImpl::~MemoryCacheManagerImpl() { ZUN_INTERNAL_CHECK(sources_.empty()); }

std::size_t MemoryCacheManagerImpl::source_count() const noexcept {
  platform::CriticalSectionLock guard(lock_);
  return sources_.size();
}

result_t MemoryCacheManagerImpl::CreateCachedSource(const CachedSourceParams* params, IIO* stream,
                                                    ICachedSource** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = nullptr;
  if (!ZUN_INTERNAL_CHECK(params != nullptr)) return results::kInvalidArgument;
  // A sector size of 0 would divide by zero on every access.
  if (!ZUN_INTERNAL_CHECK(params->sector_size != 0 &&
                          (params->sector_size & kSectorGranularityMask) == 0)) {
    return results::kInvalidArgument;
  }
  CachedSourceImpl* source = nullptr;
  if (result_t r = CreateObject(locator(), &source); Failed(r)) return r;
  result_t r = source->Init(this, stream, *params);
  if (Succeeded(r)) r = source->QueryInterface(ICachedSource::kIid, reinterpret_cast<void**>(out));
  source->Release();
  return r;
}

result_t MemoryCacheManagerImpl::SetSettings(const MemoryCacheSettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  interval_.store(settings->interval, std::memory_order_release);
  SetLimits(settings->low_limit, settings->high_limit);
  return results::kOk;
}

result_t MemoryCacheManagerImpl::GetSettings(MemoryCacheSettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  // Both setters keep the limits within 32 bits.
  settings->low_limit = static_cast<std::uint32_t>(low_limit_.load(std::memory_order_acquire));
  settings->high_limit = static_cast<std::uint32_t>(high_limit_.load(std::memory_order_acquire));
  settings->interval = interval_.load(std::memory_order_acquire);
  return results::kOk;
}

result_t MemoryCacheManagerImpl::SetSettings(const MemoryCacheSettings2* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  if ((settings->low_limit >> 32) != 0 || (settings->high_limit >> 32) != 0)
    return results::kOutOfMemory;
  interval_.store(std::uint64_t{settings->interval_ms} * kTicksPerMillisecond,
                  std::memory_order_release);
  SetLimits(settings->low_limit, settings->high_limit);
  return results::kOk;
}

result_t MemoryCacheManagerImpl::GetSettings(MemoryCacheSettings2* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  settings->low_limit = low_limit_.load(std::memory_order_acquire);
  settings->high_limit = high_limit_.load(std::memory_order_acquire);
  // An interval set in the first form may not fit in 32-bit milliseconds.
  settings->interval_ms = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(interval_.load(std::memory_order_acquire) / kTicksPerMillisecond,
                              std::numeric_limits<std::uint32_t>::max()));
  return results::kOk;
}

void MemoryCacheManagerImpl::SetLimits(std::uint64_t low, std::uint64_t high) noexcept {
  ZUN_TRACE(tracer(), cache::kTraceSettings)
      << "cache\tset limits: low=" << low << ", high=" << high;
  low_limit_.store(low, std::memory_order_release);
  high_limit_.store(high, std::memory_order_release);
  if (allocated() > high) ShrinkUsedMemory();
}

result_t MemoryCacheManagerImpl::Register(
    const std::shared_ptr<cache::SourceState>& state) noexcept {
  if (!state) return results::kUnspecified;
  std::size_t count;
  {
    platform::CriticalSectionLock guard(lock_);
    try {
      sources_.push_back(state);
    } catch (...) {
      return results::kOutOfMemory;
    }
    count = sources_.size();
  }
  ZUN_TRACE_DETAIL(tracer()) << "zun::MemoryCacheManagerImpl::Register: source="
                             << Hex(state->source_id()) << ", source count=" << count;
  return results::kOk;
}

result_t MemoryCacheManagerImpl::Unregister(cache::SourceState* state) noexcept {
  if (!state) return results::kUnspecified;
  ZUN_TRACE_DETAIL(tracer()) << "zun::MemoryCacheManagerImpl::Unregister: source="
                             << Hex(state->source_id()) << " - closing";
  platform::CriticalSectionLock guard(lock_);
  // Under the lock, so no reclaim promises blocks of the source meanwhile.
  std::uint32_t blocks, private_blocks;
  state->TakeCounts(&blocks, &private_blocks);
  Subtract(allocated_, std::uint64_t{blocks} * state->sector_size());
  // Exactly the source's private grants: also those beyond its private block
  // count, so the private total does not creep up source after source.
  Subtract(private_, std::uint64_t{private_blocks} * state->sector_size());
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [state](const auto& s) { return s.get() == state; });
  if (it != sources_.end()) sources_.erase(it);
  return results::kOk;
}

result_t MemoryCacheManagerImpl::AcquireBlock(std::uint32_t size, cache::SourceState* state,
                                              bool is_private) noexcept {
  if (!state) return results::kUnspecified;
  if (size == 0) return results::kOk;
  ZUN_TRACE(tracer(), cache::kTraceVerbose)
      << "zun::MemoryCacheManagerImpl::AcquireBlock: source=" << Hex(state->source_id())
      << ", size=" << size << ", " << (is_private ? "private, " : "")
      << "currently allocated=" << allocated() << "(private=" << private_allocated() << ")";
  const std::uint64_t high = high_limit_.load(std::memory_order_acquire);
  std::uint64_t current = allocated_.load(std::memory_order_acquire);
  while (current + size <= high) {
    if (allocated_.compare_exchange_weak(current, current + size, std::memory_order_acq_rel)) {
      if (is_private) private_.fetch_add(size, std::memory_order_acq_rel);
      return results::kOk;
    }
  }
  if (private_allocated() + size > high) return results::kOutOfMemory;
  std::uint64_t freed = 0;
  if (Failed(Reclaim(size, state, &freed)) || freed == 0) return results::kOutOfMemory;
  if (freed < size) {
    Subtract(allocated_, freed);
    return results::kOutOfMemory;
  }
  // The freed blocks were counted and the new one was not: the net change
  // never raises the total, so this path cannot pass the limit either.
  Subtract(allocated_, freed - size);
  if (is_private) private_.fetch_add(size, std::memory_order_acq_rel);
  return results::kOk;
}

void MemoryCacheManagerImpl::ReturnBlocks(std::uint64_t bytes,
                                          std::uint64_t private_bytes) noexcept {
  Subtract(allocated_, bytes);
  Subtract(private_, private_bytes);
}

result_t MemoryCacheManagerImpl::Reclaim(std::uint64_t amount, cache::SourceState* requester,
                                         std::uint64_t* freed) noexcept {
  *freed = 0;
  std::vector<std::pair<std::shared_ptr<cache::SourceState>, std::uint32_t>> promises;
  {
    platform::CriticalSectionLock guard(lock_);
    // A source that still owes blocks gets none from others: it has its own
    // to swap, and it must not wait for others while they wait for it.
    if (requester->duty() > 0) return results::kOutOfMemory;
    try {
      promises.reserve(sources_.size());
    } catch (...) {
      return results::kOutOfMemory;
    }
    std::uint64_t left = amount;
    std::uint64_t private_bytes = 0;
    for (const auto& source : sources_) {
      if (left == 0) break;
      if (source.get() == requester) continue;
      if (std::uint32_t n = source->ReleaseExcessBlocks(&left, &private_bytes); n > 0)
        promises.emplace_back(source, n);
    }
    Subtract(private_, private_bytes);
  }
  // Outside the manager's lock; a source that is busy keeps its promise
  // later and counts for nothing here.
  for (auto& [source, count] : promises) source->FreeDutyBlocks(count, freed);
  return results::kOk;
}

result_t MemoryCacheManagerImpl::ShrinkUsedMemory() noexcept {
  ZUN_TRACE(tracer(), cache::kTraceSettings)
      << "cache\tshrink memory: allocated=" << allocated() << ", private=" << private_allocated();
  const std::uint64_t allocated_now = allocated();
  if (allocated_now <= low_limit_.load(std::memory_order_acquire) ||
      private_allocated() == allocated_now) {
    return results::kOk;
  }
  const std::uint64_t now = platform::GetSystemTimeAsFileTime();
  const std::uint64_t interval = interval_.load(std::memory_order_acquire);
  const std::uint64_t threshold = now > interval ? now - interval : 0;
  std::vector<std::shared_ptr<cache::SourceState>> sources;
  {
    platform::CriticalSectionLock guard(lock_);
    try {
      sources = sources_;
    } catch (...) {
      return results::kOutOfMemory;
    }
  }
  // The ages of a source's sectors are read under its own lock, which the
  // manager never takes while holding its own.
  std::uint64_t freed = 0;
  std::uint64_t private_bytes = 0;
  for (const auto& source : sources) source->ShrinkOlderThan(threshold, &freed, &private_bytes);
  Subtract(allocated_, freed);
  Subtract(private_, private_bytes);
  ZUN_TRACE_DETAIL(tracer()) << "zun::MemoryCacheManagerImpl::ShrinkUsedMemory: compacted to "
                             << allocated();
  return results::kOk;
}

}  // namespace zun
