// The allocator of a root without a parent: the C heap.
#pragma once

#include <cstdlib>

#include "zun/rtl/object.h"

namespace zun::services {

class MallocAllocator final : public HeapObject<MallocAllocator, IAllocator> {
 public:
  void* Alloc(std::size_t size) noexcept override { return std::malloc(size ? size : 1); }
  void* Realloc(void* p, std::size_t size) noexcept override {
    if (p && size == 0) {
      std::free(p);
      return nullptr;
    }
    return std::realloc(p, size ? size : 1);
  }
  void Free(void* p) noexcept override { std::free(p); }
};

}  // namespace zun::services
