// PodVector<T>: a growable array of pointers or small records, its block
// from a framework allocator (null: the process heap).
//
// Elements are trivially copyable and are moved with memcpy. Growth is exact
// and predictable: reserve(n) makes room for exactly n, and an insertion that
// does not fit makes room for max(2 * size, size + n). At most kMaxSize
// elements; more throws std::length_error "vector::reserve". A block that
// cannot be had throws BadAllocation ("bad allocation") and leaves the
// vector as it was.
//
// A vector that owns what its elements point to names a disposer:
//   PodVector<IObject*, ReleasePointer> objects;        // Release each
//   PodVector<Entry, ReleaseMember<&Entry::object>> ... // Release a member
// Clearing, erasing and destroying such a vector releases the elements
// concerned; it cannot be copied (a copy would release twice).
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "zun/rtl/heap.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/internal_check.h"

namespace zun {

// Disposers: what happens to an element that leaves an owning vector.
struct KeepElements {
  template <class T>
  static void Dispose(T&) noexcept {}
};
struct ReleasePointer {
  template <class T>
  static void Dispose(T* p) noexcept {
    if (p) p->Release();
  }
};
template <auto Member>
struct ReleaseMember {
  template <class T>
  static void Dispose(T& record) noexcept {
    if (auto* p = record.*Member) p->Release();
  }
};

template <class T, class Disposer = KeepElements>
class PodVector {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied bytewise");
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks have the heap's alignment");

  static constexpr bool kOwning = !std::is_same_v<Disposer, KeepElements>;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  static constexpr size_type kMaxSize = 0x3FFFFFFF;

  PodVector() noexcept = default;
  // Takes one reference to `allocator`.
  explicit PodVector(IAllocator* allocator) noexcept : allocator_(allocator) {}
  ~PodVector() {
    clear();
    HeapRelease(allocator_.get(), data_);
  }

  // The copy shares the allocator and holds exactly the source's elements.
  PodVector(const PodVector& other) requires(!kOwning) : allocator_(other.allocator_) {
    if (other.size_ == 0) return;
    data_ = Allocate(other.size_);
    Copy(data_, other.data_, other.size_);
    size_ = capacity_ = other.size_;
  }
  PodVector& operator=(const PodVector& other) requires(!kOwning) {
    if (this != &other) {
      PodVector copy(other);
      swap(copy);
    }
    return *this;
  }
  PodVector(PodVector&& other) noexcept
      : allocator_(std::move(other.allocator_)),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PodVector& operator=(PodVector&& other) noexcept {
    if (this != &other) {
      PodVector taken(std::move(other));
      swap(taken);
    }
    return *this;
  }

  void swap(PodVector& other) noexcept {
    std::swap(allocator_, other.allocator_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  // ---- Access ----
  size_type size() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  IAllocator* allocator() const noexcept { return allocator_.get(); }

  T& operator[](size_type i) noexcept { return data_[i]; }
  const T& operator[](size_type i) const noexcept { return data_[i]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }

  // ---- Changes ----

  // Room for exactly `n` elements when there is less.
  void reserve(size_type n) {
    CheckSize(n);
    if (n > capacity_) Reallocate(n);
  }

  // Inserts `n` copies of `value` before `place` (which must lie within the
  // vector, end() included) and answers where the first one went. `value`
  // may be an element of the vector itself.
  iterator insert(const_iterator place, size_type n, const T& value) {
    const size_type at = static_cast<size_type>(place - data_);
    if (!ZUN_INTERNAL_CHECK(at <= size_)) return end();
    return InsertAt(at, n, value);
  }
  iterator insert(const_iterator place, const T& value) { return insert(place, 1, value); }
  void push_back(const T& value) {
    if (size_ < capacity_) {
      data_[size_++] = value;  // the common case, kept inline
      return;
    }
    InsertAt(size_, 1, value);
  }
  // Appends `n` elements copied from `first`, which must not point into the
  // vector (growth may move it).
  void append(const T* first, size_type n) {
    if (n == 0) return;
    Copy(OpenGap(size_, n), first, n);
  }
  // Grows with value-initialised elements, or shrinks (disposing of the
  // elements that go).
  void resize(size_type n) {
    while (size_ > n) Disposer::Dispose(data_[--size_]);
    if (n > size_) {
      const size_type grow = n - size_;
      T* gap = OpenGap(size_, grow);
      for (size_type i = 0; i < grow; ++i) gap[i] = T{};
    }
  }

  // Removes the element at `place` (disposing of it in an owning vector) and
  // moves the later ones down. `place` must be an element: end() is reported
  // through the internal check and changes nothing. Answers the element that
  // now stands at `place`.
  iterator erase(const_iterator place) noexcept {
    const size_type at = static_cast<size_type>(place - data_);
    if (!ZUN_INTERNAL_CHECK(at < size_)) return end();
    Disposer::Dispose(data_[at]);
    if (at + 1 < size_) Move(data_ + at, data_ + at + 1, size_ - at - 1);
    --size_;
    return data_ + at;
  }

  void pop_back() noexcept {
    if (!ZUN_INTERNAL_CHECK(size_ > 0)) return;
    Disposer::Dispose(data_[--size_]);
  }

  // Disposes of every element (an owning vector releases each non-null
  // reference) and leaves the vector empty; the block is kept.
  void clear() noexcept {
    for (size_type i = 0; i < size_; ++i) Disposer::Dispose(data_[i]);
    size_ = 0;
  }

 private:
  iterator InsertAt(size_type at, size_type n, const T& value) {
    if (n == 0) return data_ + at;
    const T copy = value;
    T* gap = OpenGap(at, n);
    for (size_type i = 0; i < n; ++i) gap[i] = copy;
    return gap;
  }

  // Makes room for `n` elements before `at` (growing the block when needed)
  // and counts them; answers the first of them, which the caller fills.
  T* OpenGap(size_type at, size_type n) {
    if (n > capacity_ - size_) {
      if (n > kMaxSize - size_) CheckSize(kMaxSize + 1);
      // Twice the size, but no more than the limit allows.
      const size_type doubled = size_ > kMaxSize / 2 ? kMaxSize : 2 * size_;
      const size_type grown = doubled > size_ + n ? doubled : size_ + n;
      T* block = Allocate(grown);
      Copy(block, data_, at);
      Copy(block + at + n, data_ + at, size_ - at);
      HeapRelease(allocator_.get(), data_);
      data_ = block;
      capacity_ = grown;
    } else if (at < size_) {
      Move(data_ + at + n, data_ + at, size_ - at);
    }
    size_ += n;
    return data_ + at;
  }

  static void CheckSize(size_type n) {
    if (n > kMaxSize) throw std::length_error("vector::reserve");
  }

  T* Allocate(size_type n) {
    return static_cast<T*>(HeapAllocate(allocator_.get(), n * sizeof(T)));
  }

  static void Copy(T* to, const T* from, size_type n) noexcept {
    if (n) std::memcpy(static_cast<void*>(to), from, n * sizeof(T));
  }
  // Only called with elements to move, so never with a null block.
  static void Move(T* to, const T* from, size_type n) noexcept {
    std::memmove(static_cast<void*>(to), from, n * sizeof(T));
  }

  void Reallocate(size_type n) {
    T* block = Allocate(n);
    Copy(block, data_, size_);
    HeapRelease(allocator_.get(), data_);
    data_ = block;
    capacity_ = n;
  }

  InterfacePtr<IAllocator> allocator_;
  T* data_ = nullptr;
  size_type size_ = 0;
  size_type capacity_ = 0;
};

}  // namespace zun
