// JsonArena: the memory of one document read by the parser. Its values,
// members, slots, texts and small lists are cut from chunks taken from the
// document's allocator; a block given back (a value removed by an edit, a
// list that grew) goes to a free list of its size and serves the next
// request of that size. The document's top value owns the arena: when it
// goes, the chunks go back to the allocator all at once instead of block
// by block.
//
// Blocks are 8-byte aligned; those above kLargestBlock come straight from
// the allocator and are given back with the chunks when still out. An
// arena is used by one thread at a time, as its document.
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

  // Gives every chunk back, and the arena itself.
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

  IAllocator* const allocator_;
  std::size_t chunk_size_;  // of the next chunk
  char* next_;
  char* end_;
  Chunk* chunks_ = nullptr;
  Large* large_ = nullptr;
  JsonValue* top_ = nullptr;
  FreeBlock* free_[kLargestBlock / kGrain] = {};
};

}  // namespace zun::json
