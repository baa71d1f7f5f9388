// Heap blocks with a stated alignment: for data blocks smaller than a page,
// where a mapping of their own would waste most of it.
#pragma once

#include <cstddef>

namespace zun::platform {

// A block of `size` bytes whose address is a multiple of `alignment` (a power
// of two). Its contents are undefined. Null with last error 87 when `size` is
// 0 or `alignment` is not a power of two, 8 when memory is exhausted.
void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept;

// Returns a block of AllocateAligned; null is accepted and ignored.
void FreeAligned(void* block) noexcept;

}  // namespace zun::platform
