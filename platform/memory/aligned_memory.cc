#include "platform/memory/aligned_memory.h"

#include <cstdint>
#include <cstdlib>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  // aligned_alloc wants the size in whole units of the alignment.
  if (size > SIZE_MAX - (alignment - 1)) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  const std::size_t rounded = (size + alignment - 1) & ~(alignment - 1);
  void* block = std::aligned_alloc(alignment, rounded);
  if (!block) SetLastError(kErrorNotEnoughMemory);
  return block;
}

void FreeAligned(void* block) noexcept { std::free(block); }

}  // namespace zun::platform
