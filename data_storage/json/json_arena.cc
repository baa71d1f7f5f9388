/*
 * Serves the requests that the inline Allocate cannot meet from a free list or the current chunk,
 * and tears the arena down. Small blocks come from a new chunk; larger ones come from the
 * allocator behind a header that links them both ways, so one can leave the list early. Delete
 * walks both lists, then releases the first chunk, where the arena itself lives.
 */
#include "data_storage/json/json_arena.h"

#include <algorithm>

#include "zun/rtl/heap.h"

namespace zun::json {
namespace {

// Chunks double from the first to the last size: small documents stay
// small, large ones take few chunks, each below the size the C library
// maps on its own.
constexpr std::size_t kFirstChunk = 1024;
constexpr std::size_t kLastChunk = 64 * 1024;

// Callers are noexcept, so a throwing allocator must become null here; an escaping exception would
// end the program.
void* TakeBlock(IAllocator* allocator, std::size_t bytes) noexcept {
  try {
    return HeapAllocate(allocator, bytes);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

JsonArena::JsonArena(IAllocator* allocator, char* next, char* end) noexcept
    : allocator_(allocator), chunk_size_(kFirstChunk * 2), next_(next), end_(end) {
  if (allocator_) allocator_->AddRef();
}

JsonArena* JsonArena::Create(IAllocator* allocator) noexcept {
  // The arena heads its own first chunk: its size must keep the blocks after it on the 8-byte
  // grain and leave them room.
  static_assert(sizeof(JsonArena) % kGrain == 0 && sizeof(JsonArena) < kFirstChunk);
  char* const chunk = static_cast<char*>(TakeBlock(allocator, kFirstChunk));
  if (!chunk) return nullptr;
  return new (chunk) JsonArena(allocator, chunk + sizeof(JsonArena), chunk + kFirstChunk);
}

void* JsonArena::AllocateInNewChunk(std::size_t size) noexcept {
  // What is left of the old chunk serves the free lists.
  while (static_cast<std::size_t>(end_ - next_) >= kGrain) {
    // A request of at most 256 bytes did not fit, so less than that remains: with 40 bytes left
    // and 64 asked, 40 go to the 40-byte list.
    const std::size_t piece = std::min<std::size_t>(
        static_cast<std::size_t>(end_ - next_) & ~(kGrain - 1), kLargestBlock);
    Free(next_, piece);
    next_ += piece;
  }
  auto* const chunk = static_cast<char*>(TakeBlock(allocator_, chunk_size_));
  if (!chunk) return nullptr;
  chunks_ = new (chunk) Chunk{chunks_};
  next_ = chunk + sizeof(Chunk);
  end_ = chunk + chunk_size_;
  chunk_size_ = std::min(chunk_size_ * 2, kLastChunk);
  void* const block = next_;
  next_ += size;
  return block;
}

void* JsonArena::AllocateLarge(std::size_t size) noexcept {
  if (size > static_cast<std::size_t>(-1) - sizeof(Large)) return nullptr;
  auto* const large = static_cast<Large*>(TakeBlock(allocator_, sizeof(Large) + size));
  if (!large) return nullptr;
  *large = Large{nullptr, large_};
  if (large_) large_->previous = large;
  large_ = large;
  return large + 1;
}

void JsonArena::FreeLarge(void* block) noexcept {
  Large* const large = static_cast<Large*>(block) - 1;
  // A null previous marks the head of the list, so large_ itself must move on.
  if (large->previous) {
    large->previous->next = large->next;
  } else {
    large_ = large->next;
  }
  if (large->next) large->next->previous = large->previous;
  HeapRelease(allocator_, large);
}

void JsonArena::Delete() noexcept {
  // Kept in a local because the arena's memory goes before the reference, which must last until
  // the final HeapRelease.
  IAllocator* const allocator = allocator_;
  for (Large* large = large_; large;) {
    Large* const next = large->next;
    HeapRelease(allocator, large);
    large = next;
  }
  for (Chunk* chunk = chunks_; chunk;) {
    Chunk* const next = chunk->next;
    HeapRelease(allocator, chunk);
    chunk = next;
  }
  this->~JsonArena();
  HeapRelease(allocator, this);  // the first chunk
  if (allocator) allocator->Release();
}

}  // namespace zun::json
