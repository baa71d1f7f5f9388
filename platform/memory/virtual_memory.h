// Virtual memory: address space taken straight from the system, page by page
// (VirtualAlloc with MEM_RESERVE / MEM_COMMIT, VirtualFree with MEM_DECOMMIT /
// MEM_RELEASE).
//
// A reservation is a page-aligned range of address space that nothing else
// will be placed in; committed pages of it are readable and writable, and a
// page committed for the first time (or again after a decommit) reads as
// zeros. Unlike VirtualFree, releasing takes the size that was reserved: the
// layer keeps no table of reservations. Every call is thread-safe.
#pragma once

#include <cstddef>

namespace zun::platform {

// The system's page size (the granularity of every call below).
std::size_t PageSize() noexcept;

// Reserves `size` bytes (rounded up to whole pages), not yet accessible.
// Answers the page-aligned base, or null with last error 87 for a size of 0,
// 8 when no address space is left.
void* ReserveMemory(std::size_t size) noexcept;

// Makes the pages that [address, address + size) touches readable and
// writable. `address` must lie in a reservation of this layer. False with
// last error 87 for a null address or a size of 0, 8 when the system cannot
// back the pages.
bool CommitMemory(void* address, std::size_t size) noexcept;

// Gives the pages of [address, address + size) back to the system and makes
// them inaccessible again; the range stays reserved. `address` must be page
// aligned. False with last error 87 for a null or unaligned address or a size
// of 0.
bool DecommitMemory(void* address, std::size_t size) noexcept;

// Reserves and commits in one step: `size` bytes (rounded up to whole pages)
// of zeros. Null with last error 87 for a size of 0, 8 when memory is
// exhausted.
void* AllocateMemory(std::size_t size) noexcept;

// Releases the whole reservation at `address` (as ReserveMemory or
// AllocateMemory answered it) of `size` bytes (the size asked for then).
// False with last error 87 for a null or unaligned address or a size of 0.
bool ReleaseMemory(void* address, std::size_t size) noexcept;

}  // namespace zun::platform
