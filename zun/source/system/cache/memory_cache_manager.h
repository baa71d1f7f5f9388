// MemoryCacheManagerImpl (class 0x81ac2edf): keeps the memory of all cached
// sources it created between a low and a high limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sync/critical_section.h"
#include "zun/rtl/object.h"
#include "zun/system/memory_cache.h"

namespace zun {

namespace cache {
class SourceState;
}

class MemoryCacheManagerImpl final
    : public ServiceObject<MemoryCacheManagerImpl, IMemoryCacheManager, IMemoryCacheSettings,
                           IMemoryCacheSettings2> {
 public:
  static constexpr clsid_t kClassId = class_ids::kMemoryCacheManager;

  explicit MemoryCacheManagerImpl(IServiceLocator* locator) : ServiceObject(locator) {}
  // Every source has unregistered by then (internal check): each holds a
  // reference to its manager.
  ~MemoryCacheManagerImpl();

  result_t CreateCachedSource(const CachedSourceParams* params, IIO* stream,
                              ICachedSource** out) noexcept override;
  result_t ShrinkUsedMemory() noexcept override;

  result_t SetSettings(const MemoryCacheSettings* settings) noexcept override;
  result_t GetSettings(MemoryCacheSettings* settings) noexcept override;
  result_t SetSettings(const MemoryCacheSettings2* settings) noexcept override;
  result_t GetSettings(MemoryCacheSettings2* settings) noexcept override;

  // What cached sources ask of their manager. A null state answers
  // 0x8000004b.
  result_t Register(const std::shared_ptr<cache::SourceState>& state) noexcept;
  // Takes the source's blocks and private blocks off the totals and drops
  // the source from the list.
  result_t Unregister(cache::SourceState* state) noexcept;
  // Grants `size` bytes, or answers 0x80000041 when the high limit cannot be
  // kept even after other sources gave blocks back. The limit check and the
  // addition are one atomic step, so concurrent requests never pass it. A
  // size of 0 answers 0 with nothing counted.
  result_t AcquireBlock(std::uint32_t size, cache::SourceState* state, bool is_private) noexcept;
  // Gives back bytes granted by AcquireBlock that the source did not keep.
  void ReturnBlocks(std::uint64_t bytes, std::uint64_t private_bytes) noexcept;

  // Bytes granted and not given back, and the private part of them.
  std::uint64_t allocated() const noexcept { return allocated_.load(std::memory_order_acquire); }
  std::uint64_t private_allocated() const noexcept {
    return private_.load(std::memory_order_acquire);
  }
  std::size_t source_count() const noexcept;

 private:
  void SetLimits(std::uint64_t low, std::uint64_t high) noexcept;
  // Makes other sources give back at least `amount` bytes if they can;
  // `*freed` gets what they gave.
  result_t Reclaim(std::uint64_t amount, cache::SourceState* requester,
                   std::uint64_t* freed) noexcept;

  std::atomic<std::uint64_t> allocated_{0};
  std::atomic<std::uint64_t> private_{0};
  std::atomic<std::uint64_t> interval_{0};  // 100-ns units
  std::atomic<std::uint64_t> low_limit_{0};
  std::atomic<std::uint64_t> high_limit_{0};
  mutable platform::CriticalSection lock_;                    // guards sources_
  std::vector<std::shared_ptr<cache::SourceState>> sources_;  // in registration order
};

}  // namespace zun
