// Memory blocks of cached sectors, taken straight from the system rather than
// from an allocator: whole pages for sector sizes that are a multiple of the
// page size, 512-byte aligned heap blocks for the others.
#pragma once

#include <cstdint>

namespace zun::cache {

// A block of `size` bytes (contents undefined), or null with the thread's
// last error set (8 when memory is exhausted).
std::uint8_t* AllocateSectorBlock(std::uint32_t size) noexcept;

// Returns a block of AllocateSectorBlock of the same size; null is ignored.
void FreeSectorBlock(std::uint8_t* block, std::uint32_t size) noexcept;

}  // namespace zun::cache
