// The memory of one normalization request: the blocks its buffers take come
// from a block on the request's stack, one after the other, and are given
// back all at once when the request ends. What does not fit comes from the
// component's allocator. A URL of usual length thus costs no allocation
// beyond the caller's output string.
#pragma once

#include <cstddef>

#include "zun/rtl/iobject.h"

namespace zun::network_services::url_normalizer {

class RequestArena final : public IAllocator {
 public:
  static constexpr std::size_t kBytes = 8192;

  // `fallback` (null: the process heap) serves what the block cannot.
  explicit RequestArena(IAllocator* fallback) noexcept : fallback_(fallback) {}
  RequestArena(const RequestArena&) = delete;
  RequestArena& operator=(const RequestArena&) = delete;

  // Lives on the stack: counting references is not needed.
  std::uint32_t AddRef() noexcept override { return 1; }
  std::uint32_t Release() noexcept override { return 1; }
  result_t QueryInterface(iid_t iid, void** out) noexcept override;

  void* Alloc(std::size_t size) noexcept override;
  void* Realloc(void* p, std::size_t size) noexcept override;
  // A block of the arena stays until the arena goes.
  void Free(void* p) noexcept override;

 private:
  bool Owns(const void* p) const noexcept {
    return p >= block_ && p < block_ + kBytes;
  }

  IAllocator* fallback_;
  std::size_t used_ = 0;
  alignas(std::max_align_t) unsigned char block_[kBytes];
};

}  // namespace zun::network_services::url_normalizer
