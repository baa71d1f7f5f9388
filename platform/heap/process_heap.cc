#include "platform/heap/process_heap.h"

#include <cstdlib>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

void* ProcessHeapAlloc(std::size_t bytes) noexcept {
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) SetLastError(kErrorNotEnoughMemory);
  return block;
}

void ProcessHeapFree(void* block) noexcept { std::free(block); }

}  // namespace zun::platform
