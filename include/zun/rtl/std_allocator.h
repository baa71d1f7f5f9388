// StdAllocator<T>: standard containers whose storage comes from a framework
// allocator (or the process heap without one). The container holds one
// reference on the allocator.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "zun/rtl/heap.h"
#include "zun/rtl/interface_ptr.h"

namespace zun {

template <class T>
class StdAllocator {
 public:
  using value_type = T;

  explicit StdAllocator(IAllocator* allocator = nullptr) noexcept : allocator_(allocator) {}
  template <class U>
  StdAllocator(const StdAllocator<U>& other) noexcept : allocator_(other.allocator()) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw BadAllocation();
    return static_cast<T*>(HeapAllocate(allocator_.get(), n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { HeapRelease(allocator_.get(), p); }

  IAllocator* allocator() const noexcept { return allocator_.get(); }

  template <class U>
  friend bool operator==(const StdAllocator& a, const StdAllocator<U>& b) noexcept {
    return a.allocator() == b.allocator();
  }

 private:
  InterfacePtr<IAllocator> allocator_;
};

}  // namespace zun
