// The process heap: the C library's allocator. Blocks from here may also be
// freed with std::free, and blocks from std::malloc with ProcessHeapFree.
#pragma once

#include <cstddef>

namespace zun::platform {

// A block of `bytes` bytes (0 gives a valid empty block), or null with last
// error 8.
void* ProcessHeapAlloc(std::size_t bytes) noexcept;

// Frees `block`; null is accepted. Cannot report a failure: the C library's
// allocator has none to report.
void ProcessHeapFree(void* block) noexcept;

}  // namespace zun::platform
