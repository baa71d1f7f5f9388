// BlockList: the list of a container's parts (the addresses of its members
// or slots) in one block of the container's memory, which the caller
// passes to every call that takes or gives back memory. It takes 16 bytes
// in the container, where a standard vector with its allocator takes 32:
// a document has as many lists as objects and arrays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "data_storage/json/json_value.h"

namespace zun::json {

template <class T>
class BlockList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  BlockList() noexcept = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;

  std::uint32_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::uint32_t i) noexcept { return items_[i]; }
  const T& operator[](std::uint32_t i) const noexcept { return items_[i]; }
  T* begin() const noexcept { return items_; }
  T* end() const noexcept { return items_ + size_; }

  // Appends `item`; false, with the list unchanged, when there is no memory
  // or the size would pass 32 bits.
  bool PushBack(const JsonMemory& memory, T item) noexcept {
    if (size_ == capacity_ && !Grow(memory)) return false;
    items_[size_++] = item;
    return true;
  }
  // Removes the item at `i`, which must be below size().
  void Erase(std::uint32_t i) noexcept {
    std::memmove(items_ + i, items_ + i + 1, (size_ - i - 1) * sizeof(T));
    --size_;
  }
  // Empties the list and gives its block back.
  void Release(const JsonMemory& memory) noexcept {
    if (items_) memory.Free(items_, std::size_t{capacity_} * sizeof(T));
    items_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  bool Grow(const JsonMemory& memory) noexcept {
    constexpr std::uint32_t kMost = 0xFFFFFFFFu;
    if (capacity_ == kMost) return false;
    // Most containers are small: the first block has room for four.
    const std::uint32_t capacity =
        capacity_ ? static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity_ * 2ull, kMost))
                  : 4;
    T* const items = static_cast<T*>(memory.Allocate(std::size_t{capacity} * sizeof(T)));
    if (!items) return false;
    if (size_) std::memcpy(items, items_, std::size_t{size_} * sizeof(T));
    if (items_) memory.Free(items_, std::size_t{capacity_} * sizeof(T));
    items_ = items;
    capacity_ = capacity;
    return true;
  }

  T* items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace zun::json
