/*
 * Implements heaps with an optional size limit on top of the C allocator. The Heap functions
 * refuse a null handle and pass the call to PrivateHeap, which keeps a table from block address to
 * requested size and a running total, both changed under one mutex. Resizing, freeing and sizing
 * accept a block only if it is in that heap's table. Destroying a heap frees the blocks still
 * listed, so it must come after every other use of the handle.
 */
#include "platform/heap/private_heap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

// The heap's live blocks with their sizes. Keeping them in a table, not in
// headers in front of the blocks, lets the heap refuse a foreign pointer
// without reading memory that is not its own.
class PrivateHeap {
 public:
  explicit PrivateHeap(std::size_t maximum) : maximum_(maximum) {}
  PrivateHeap(const PrivateHeap&) = delete;
  PrivateHeap& operator=(const PrivateHeap&) = delete;

  // Takes no lock, so no other thread may still be inside the heap.
  ~PrivateHeap() {
    for (auto& [block, size] : blocks_) std::free(block);
  }

  void* Alloc(std::uint32_t flags, std::size_t bytes) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Fits(bytes)) return NoMemory();
    // A request for 0 bytes allocates 1, so that null can only mean failure; the table still
    // records 0.
    void* block = (flags & kHeapZeroMemory) ? std::calloc(1, bytes ? bytes : 1)
                                            : std::malloc(bytes ? bytes : 1);
    if (!block) return NoMemory();
    try {
      blocks_.emplace(block, bytes);
    } catch (...) {
      // Without a table entry nothing could ever free this block, so it is given back at once.
      std::free(block);
      return NoMemory();
    }
    used_ += bytes;
    return block;
  }

  void* ReAlloc(std::uint32_t flags, void* block, std::size_t bytes) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = block ? blocks_.find(block) : blocks_.end();
    if (it == blocks_.end()) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    const std::size_t old_size = it->second;
    // Only growth counts against the limit. With a maximum of 120 and one block of 100, resizing
    // to 150 asks for 50 more where 20 are left and fails. Testing the sizes first also keeps the
    // subtraction from wrapping.
    if (bytes > old_size && !Fits(bytes - old_size)) return NoMemory();
    // The table entry changes only after the move succeeded, so a failed
    // resize leaves the block and the table as they were. Re-keying the
    // extracted node allocates nothing and, at the same size, never rehashes.
    void* moved = std::realloc(block, bytes ? bytes : 1);
    if (!moved) return NoMemory();
    // Only the bytes beyond the old requested size are cleared; the kept contents stay.
    if ((flags & kHeapZeroMemory) && bytes > old_size) {
      std::memset(static_cast<unsigned char*>(moved) + old_size, 0, bytes - old_size);
    }
    auto node = blocks_.extract(it);
    node.key() = moved;
    node.mapped() = bytes;
    blocks_.insert(std::move(node));
    // The total includes the old size, so subtracting it first cannot go below zero.
    used_ = used_ - old_size + bytes;
    return moved;
  }

  bool Free(void* block) noexcept {
    if (!block) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return FailWith(kErrorInvalidParameter);
    used_ -= it->second;
    blocks_.erase(it);
    // Entry and block go under the same lock, so no Alloc on this heap can be given the address
    // again while the old entry stands.
    std::free(block);
    return true;
  }

  std::size_t Size(const void* block) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(const_cast<void*>(block));
    if (it == blocks_.end()) {
      SetLastError(kErrorInvalidParameter);
      // 0 is a valid size for a block, so failure needs a value no block can have.
      return std::numeric_limits<std::size_t>::max();
    }
    return it->second;
  }

 private:
  bool Fits(std::size_t more) const noexcept {
    if (maximum_ == 0) return true;
    // Compared by subtraction because used_ + more could overflow. It relies on used_ never
    // exceeding maximum_: with 60 of 100 used, 40 more fit and 41 do not.
    return more <= maximum_ - used_;
  }

  static void* NoMemory() noexcept {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }

  const std::size_t maximum_;  // 0: growable
  std::mutex mutex_;
  std::unordered_map<void*, std::size_t> blocks_;
  std::size_t used_ = 0;
};

HeapHandle HeapCreate(std::uint32_t options, std::size_t initial_size,
                      std::size_t maximum_size) noexcept {
  HeapHandle heap = new (std::nothrow) PrivateHeap(maximum_size);
  if (!heap) SetLastError(kErrorNotEnoughMemory);
  return heap;
}

bool HeapDestroy(HeapHandle heap) noexcept {
  if (!heap) return FailWith(kErrorInvalidHandle);
  delete heap;
  return true;
}

void* HeapAlloc(HeapHandle heap, std::uint32_t flags, std::size_t bytes) noexcept {
  if (!heap) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  return heap->Alloc(flags, bytes);
}

void* HeapReAlloc(HeapHandle heap, std::uint32_t flags, void* block, std::size_t bytes) noexcept {
  if (!heap) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  return heap->ReAlloc(flags, block, bytes);
}

bool HeapFree(HeapHandle heap, std::uint32_t flags, void* block) noexcept {
  if (!heap) return FailWith(kErrorInvalidHandle);
  return heap->Free(block);
}

std::size_t HeapSize(HeapHandle heap, std::uint32_t flags, const void* block) noexcept {
  if (!heap) {
    SetLastError(kErrorInvalidHandle);
    return std::numeric_limits<std::size_t>::max();
  }
  return heap->Size(block);
}

}  // namespace zun::platform
