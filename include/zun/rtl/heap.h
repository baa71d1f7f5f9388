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

// Null is accepted and ignored.
inline void HeapRelease(IAllocator* allocator, void* block) noexcept {
  if (!block) return;
  if (allocator)
    allocator->Free(block);
  else
    std::free(block);
}

}  // namespace zun
