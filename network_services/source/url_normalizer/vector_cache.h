// vector_cache: the reusable arrays of one URL storage. Normalizing a URL
// needs a few short-lived buffers per token; the pool hands its eight arrays
// out in stack order, and an array given back keeps its capacity for the
// next token, so after the first tokens nothing is allocated.
#pragma once

#include <cstddef>

#include "zun/rtl/exception.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/pod_vector.h"

namespace zun::network_services::url_normalizer {

template <class T>
class vector_cache {
 public:
  using Array = PodVector<T>;
  static constexpr unsigned kArrays = 8;

  // The arrays take their blocks from `allocator` (null: the process heap).
  explicit vector_cache(IAllocator* allocator = nullptr)
      : arrays_{Array(allocator), Array(allocator), Array(allocator), Array(allocator),
                Array(allocator), Array(allocator), Array(allocator), Array(allocator)} {}
  ~vector_cache() { ZUN_INTERNAL_CHECK(taken_ == 0); }
  vector_cache(const vector_cache&) = delete;
  vector_cache& operator=(const vector_cache&) = delete;

  // The next array, empty, or holding `size` value-initialised elements.
  // Throws CheckFailedException when all eight are out.
  Array& Acquire(std::size_t size = 0) {
    if (!ZUN_INTERNAL_CHECK(taken_ < kArrays))
      throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
    Array& array = arrays_[taken_];
    if (size != 0) array.resize(size);
    ++taken_;
    return array;
  }

  // Gives back the array taken last; it is emptied, its block kept.
  void Release() noexcept {
    if (!ZUN_INTERNAL_CHECK(taken_ > 0)) return;
    arrays_[--taken_].clear();
  }

  unsigned taken() const noexcept { return taken_; }

 private:
  Array arrays_[kArrays];
  unsigned taken_ = 0;
};

// One array of a pool for a scope: given back on every way out of it.
template <class T>
class PooledArray {
 public:
  explicit PooledArray(vector_cache<T>& pool, std::size_t size = 0)
      : pool_(pool), array_(pool.Acquire(size)) {}
  ~PooledArray() { pool_.Release(); }
  PooledArray(const PooledArray&) = delete;
  PooledArray& operator=(const PooledArray&) = delete;

  PodVector<T>& operator*() const noexcept { return array_; }
  PodVector<T>* operator->() const noexcept { return &array_; }

 private:
  vector_cache<T>& pool_;
  PodVector<T>& array_;
};

}  // namespace zun::network_services::url_normalizer
