// JsonArena: the memory of one document read by the parser. Its values,
// members, slots and small lists are cut from chunks taken from the
// document's allocator; a block given back (a value removed by an edit, a
// list that grew) goes to a free list of its size and serves the next
// request of that size. The document's top value owns the arena: when it
// goes, the chunks go back to the allocator all at once instead of block
// by block.
//
// Values whose parts have memory outside the arena (a scalar's text) are
// listed, so that they can be destroyed when the arena goes without
// walking the document. Blocks are 8-byte aligned; those above
// kLargestBlock come straight from the allocator and are given back with
// the chunks when still out. An arena is used by one thread at a time, as
// its document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "zun/rtl/iobject.h"

namespace zun::json {

class JsonValue;

class JsonArena {
 public:
  static constexpr std::size_t kLargestBlock = 256;

  // An arena over `allocator` (null: the process heap), holding one
  // reference to it; null when there is no memory.
  static JsonArena* Create(IAllocator* allocator) noexcept;

  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;

  // Gives every chunk back, and the arena itself. Listed values are the
  // caller's to destroy first (ForEachListed).
  void Delete() noexcept;

  IAllocator* allocator() const noexcept { return allocator_; }

  // The value that owns the arena: the document's top (JsonValue::Destroy).
  JsonValue* top() const noexcept { return top_; }
  void set_top(JsonValue* top) noexcept { top_ = top; }

  // A block of at least `bytes`; null when there is no memory.
  void* Allocate(std::size_t bytes) noexcept {
    const std::size_t size = Rounded(bytes);
    if (size > kLargestBlock) return AllocateLarge(size);
    FreeBlock*& head = free_[size / kGrain - 1];
    if (FreeBlock* block = head) {
      head = block->next;
      return block;
    }
    if (size <= static_cast<std::size_t>(end_ - next_)) {
      void* block = next_;
      next_ += size;
      return block;
    }
    return AllocateInNewChunk(size);
  }

  // Gives back a block of Allocate(`bytes`).
  void Free(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    const std::size_t size = Rounded(bytes);
    if (size > kLargestBlock) return FreeLarge(block);
    FreeBlock*& head = free_[size / kGrain - 1];
    head = new (block) FreeBlock{head};
  }

  // ---- The list of values with memory of their own ----
  // Room for one more entry, taken when a value that may need one is made,
  // so that adding it later cannot fail. False when there is no memory.
  bool Reserve() noexcept {
    if (reserved_ < list_capacity_) {
      ++reserved_;
      return true;
    }
    return GrowList();
  }
  // Gives back the room of a value that goes.
  void Unreserve() noexcept { --reserved_; }
  // Lists `value` in reserved room; answers its place.
  std::uint32_t Add(void* value) noexcept {
    list_[listed_] = value;
    return listed_++;
  }
  // Takes the entry at `place` off the list; answers the entry that moved
  // into that place (null when none did).
  void* Remove(std::uint32_t place) noexcept {
    void* const moved = list_[--listed_];
    list_[place] = moved;
    return place == listed_ ? nullptr : moved;
  }
  // Calls `f(value)` for every listed value.
  template <class F>
  void ForEachListed(F&& f) noexcept {
    for (std::uint32_t i = 0; i < listed_; ++i) f(list_[i]);
  }

 private:
  static constexpr std::size_t kGrain = 8;
  struct FreeBlock {
    FreeBlock* next;
  };
  // At the start of every chunk but the first, which holds the arena.
  struct Chunk {
    Chunk* next;
  };
  // In front of every large block.
  struct Large {
    Large* previous;
    Large* next;
  };
  JsonArena(IAllocator* allocator, char* next, char* end) noexcept;
  ~JsonArena() = default;

  static std::size_t Rounded(std::size_t bytes) noexcept {
    return bytes ? (bytes + kGrain - 1) & ~(kGrain - 1) : kGrain;
  }
  void* AllocateInNewChunk(std::size_t size) noexcept;
  void* AllocateLarge(std::size_t size) noexcept;
  void FreeLarge(void* block) noexcept;
  bool GrowList() noexcept;

  IAllocator* const allocator_;
  std::size_t chunk_size_;  // of the next chunk
  char* next_;
  char* end_;
  Chunk* chunks_ = nullptr;
  Large* large_ = nullptr;
  void** list_ = nullptr;
  std::uint32_t listed_ = 0;
  std::uint32_t reserved_ = 0;
  std::uint32_t list_capacity_ = 0;
  JsonValue* top_ = nullptr;
  FreeBlock* free_[kLargestBlock / kGrain] = {};
};

}  // namespace zun::json
