// Blocks from a framework allocator or, without one, from the process heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "zun/rtl/iobject.h"

namespace zun {

// std::bad_alloc with the framework's text.
class BadAllocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

// Throws BadAllocation when no block can be had.
inline void* HeapAllocate(IAllocator* allocator, std::size_t bytes) {
  void* p = allocator ? allocator->Alloc(bytes) : std::malloc(bytes ? bytes : 1);
  if (!p) throw BadAllocation();
  return p;
}

// Resizes `block` (not null) to `bytes` (not 0), moving it when need be;
// null when it cannot, and then `block` is left as it was. An allocator
// without resizing answers null, so the caller falls back to a new block.
inline void* HeapResize(IAllocator* allocator, void* block, std::size_t bytes) noexcept {
  return allocator ? allocator->Realloc(block, bytes) : std::realloc(block, bytes);
}

// Null is accepted and ignored.
inline void HeapRelease(IAllocator* allocator, void* block) noexcept {
  if (!block) return;
  if (allocator)
    allocator->Free(block);
  else
    std::free(block);
}

}  // namespace zun
