/*
 * Hands out and takes back the memory blocks of sectors, with the size alone deciding between
 * system pages and aligned heap memory.
 */
#include "zun/source/system/cache/sector_memory.h"

#include "platform/check/internal_check.h"
#include "platform/memory/aligned_memory.h"
#include "platform/memory/virtual_memory.h"

namespace zun::cache {
namespace {

constexpr std::uint32_t kSmallBlockAlignment = 512;

bool UsesPages(std::uint32_t size) noexcept { return size % platform::PageSize() == 0; }

}  // namespace

std::uint8_t* AllocateSectorBlock(std::uint32_t size) noexcept {
  void* block = UsesPages(size) ? platform::AllocateMemory(size)
                                : platform::AllocateAligned(size, kSmallBlockAlignment);
  return static_cast<std::uint8_t*>(block);
}

void FreeSectorBlock(std::uint8_t* block, std::uint32_t size) noexcept {
  if (!block) return;
  // The size picks the release call, so it must be the allocated one: with 4096-byte pages, 8192
  // goes to the page release and 512 to the heap.
  if (!UsesPages(size)) {
    platform::FreeAligned(block);
    return;
  }
  if (!platform::ReleaseMemory(block, size)) ZUN_INTERNAL_CHECK_FAILED();
}

}  // namespace zun::cache
