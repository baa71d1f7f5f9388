// Private heaps: growable arenas of blocks that can be destroyed as a whole
// (HeapCreate, HeapAlloc, HeapReAlloc, HeapFree, HeapSize, HeapDestroy).
//
// Every call is thread-safe: each heap serialises its own calls, as the
// default heap lock does, so concurrent calls on one heap need no lock of the
// caller's. A heap knows its blocks, so a pointer that is not a live block of
// the heap is refused with error 87 and never touched. Blocks are aligned for
// any type (alignof(std::max_align_t)).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zun::platform {

// HEAP_ZERO_MEMORY: allocation zero-fills the block; reallocation zero-fills
// the bytes it adds. Every other flag bit is accepted and ignored.
inline constexpr std::uint32_t kHeapZeroMemory = 0x8;

class PrivateHeap;
using HeapHandle = PrivateHeap*;

// A new heap. `options` and `initial_size` are accepted and ignored;
// `maximum_size` 0 makes the heap growable, any other value caps the bytes
// its live blocks may hold together. Answers null with last error 8 when no
// memory is left.
HeapHandle HeapCreate(std::uint32_t options, std::size_t initial_size,
                      std::size_t maximum_size) noexcept;

// Frees every block still allocated from the heap, and the heap. Answers
// false with last error 6 for a null heap. The handle must not be used again.
bool HeapDestroy(HeapHandle heap) noexcept;

// A block of `bytes` bytes (0 gives a valid empty block). Answers null with
// last error 8 when the memory (or the heap's maximum) is exhausted, 6 for a
// null heap.
void* HeapAlloc(HeapHandle heap, std::uint32_t flags, std::size_t bytes) noexcept;

// Resizes `block` to `bytes`, in place or by moving it; the contents up to
// the smaller size are kept. Answers the block's new address, or null with
// the block unchanged and last error 8 (exhausted), 87 (`block` is null or not
// a live block of the heap) or 6 (null heap). Size 0 leaves a valid empty
// block, it does not free it.
void* HeapReAlloc(HeapHandle heap, std::uint32_t flags, void* block, std::size_t bytes) noexcept;

// Returns `block` to the heap. A null block answers true. Answers false with
// last error 87 when `block` is not a live block of this heap (also a block of
// another heap, or one already freed), 6 for a null heap.
bool HeapFree(HeapHandle heap, std::uint32_t flags, void* block) noexcept;

// The size asked for `block`, or SIZE_MAX with last error 87 (not a live block
// of the heap) or 6 (null heap).
std::size_t HeapSize(HeapHandle heap, std::uint32_t flags, const void* block) noexcept;

}  // namespace zun::platform
