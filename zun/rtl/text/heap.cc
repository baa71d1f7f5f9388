/*
 * Takes memory from the given allocator, or from the C heap when it is null, and throws
 * BadAllocation on failure.
 */
#include "zun/rtl/heap.h"

#include <cstdlib>

namespace zun {

void* HeapAllocate(IAllocator* allocator, std::size_t bytes) {
  // malloc(0) may return null, which would look like a failure, so one byte is requested instead.
  void* p = allocator ? allocator->Alloc(bytes) : std::malloc(bytes ? bytes : 1);
  if (!p) throw BadAllocation();
  return p;
}

void HeapRelease(IAllocator* allocator, void* block) noexcept {
  if (!block) return;
  if (allocator)
    allocator->Free(block);
  else
    std::free(block);
}

}  // namespace zun
