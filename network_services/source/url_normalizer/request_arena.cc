#include "network_services/source/url_normalizer/request_arena.h"

#include <cstdlib>
#include <cstring>

namespace zun::network_services::url_normalizer {

namespace {

// Each arena block begins with its size, for Realloc.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t RoundUp(std::size_t n) noexcept { return (n + kHeader - 1) & ~(kHeader - 1); }

}  // namespace

result_t RequestArena::QueryInterface(iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (iid == IObject::kIid || iid == IAllocator::kIid) {
    *out = static_cast<IAllocator*>(this);
    return results::kOk;
  }
  *out = nullptr;
  return results::kNoInterface;
}

void* RequestArena::Alloc(std::size_t size) noexcept {
  if (size <= kBytes && RoundUp(size) + kHeader <= kBytes - used_) {
    unsigned char* header = block_ + used_;
    std::memcpy(header, &size, sizeof size);
    used_ += kHeader + RoundUp(size);
    return header + kHeader;
  }
  return fallback_ ? fallback_->Alloc(size) : std::malloc(size ? size : 1);
}

void* RequestArena::Realloc(void* p, std::size_t size) noexcept {
  if (!p) return Alloc(size);
  if (!Owns(p)) return fallback_ ? fallback_->Realloc(p, size) : std::realloc(p, size);
  if (size == 0) return nullptr;
  std::size_t old = 0;
  std::memcpy(&old, static_cast<unsigned char*>(p) - kHeader, sizeof old);
  void* moved = Alloc(size);
  if (moved) std::memcpy(moved, p, old < size ? old : size);
  return moved;
}

void RequestArena::Free(void* p) noexcept {
  if (!p || Owns(p)) return;
  if (fallback_) fallback_->Free(p);
  else std::free(p);
}

}  // namespace zun::network_services::url_normalizer
