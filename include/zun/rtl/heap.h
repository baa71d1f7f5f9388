// Blocks from a framework allocator or, without one, from the process heap.
#pragma once

#include <cstddef>
#include <new>

#include "zun/rtl/iobject.h"

namespace zun {

// std::bad_alloc with the framework's text.
class BadAllocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

// Throws BadAllocation when no block can be had.
void* HeapAllocate(IAllocator* allocator, std::size_t bytes);
// Null is accepted and ignored.
void HeapRelease(IAllocator* allocator, void* block) noexcept;

}  // namespace zun
