// AnyObjectPtr: an AnyObject field that owns its object. Copies are deep
// (through the descriptor, into memory of the same holder); destruction
// destroys the object and frees it through its holder.
#pragma once

#include <utility>

#include "zun/rtl/heap.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/variant.h"

namespace zun {

class AnyObjectPtr : public AnyObject {
 public:
  AnyObjectPtr() noexcept : AnyObject{nullptr, nullptr, nullptr} {}
  AnyObjectPtr(const AnyObjectPtr& other) : AnyObjectPtr() { CopyFrom(other); }
  AnyObjectPtr& operator=(const AnyObjectPtr& other) {
    if (this != &other) {
      AnyObjectPtr copy(other);
      swap(copy);
    }
    return *this;
  }
  ~AnyObjectPtr() { ReleaseObject(*this); }

  // Makes a default instance of `descriptor`'s type in memory of `allocator`
  // (held with a reference); the old object goes.
  template <class T = void>
  T* Create(const SerializationDescriptor* descriptor, IAllocator* allocator) {
    reset();
    void* made = descriptor->operations->create(allocator, nullptr);
    if (!made) throw BadAllocation();
    object = made;
    this->descriptor = descriptor;
    holder = allocator;
    holder->AddRef();
    return static_cast<T*>(made);
  }
  void reset() noexcept { ReleaseObject(*this); }
  void swap(AnyObjectPtr& other) noexcept {
    std::swap(object, other.object);
    std::swap(descriptor, other.descriptor);
    std::swap(holder, other.holder);
  }
  template <class T>
  T* get() const noexcept {
    return static_cast<T*>(object);
  }

 private:
  void CopyFrom(const AnyObject& other) {
    descriptor = other.descriptor;
    if (!other.object || !other.descriptor || !other.holder) return;
    object = other.descriptor->operations->create(other.holder, other.object);
    if (!object) throw BadAllocation();
    holder = other.holder;
    holder->AddRef();
  }
};

static_assert(sizeof(AnyObjectPtr) == sizeof(AnyObject));

}  // namespace zun
