#include "platform/memory/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

bool IsPageAligned(const void* address) noexcept {
  return (reinterpret_cast<std::uintptr_t>(address) & (PageSize() - 1)) == 0;
}

// The page range [first, end) that [address, address + size) touches; false
// when it wraps around the address space.
bool PageRange(void* address, std::size_t size, char** first, std::size_t* length) noexcept {
  const std::uintptr_t mask = PageSize() - 1;
  const auto begin = reinterpret_cast<std::uintptr_t>(address);
  if (size > UINTPTR_MAX - begin - mask) return false;
  const std::uintptr_t page_begin = begin & ~mask;
  const std::uintptr_t page_end = (begin + size + mask) & ~mask;
  *first = reinterpret_cast<char*>(page_begin);
  *length = page_end - page_begin;
  return true;
}

void* Map(std::size_t size, int protection) noexcept {
  if (size == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // MAP_NORESERVE for bare reservations: address space only, no swap charge
  // until pages are committed.
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (protection == PROT_NONE ? MAP_NORESERVE : 0);
  void* base = ::mmap(nullptr, size, protection, flags, -1, 0);
  if (base == MAP_FAILED) {
    // EINVAL here means the length overflowed once rounded to pages.
    if (errno == EINVAL)
      SetLastError(kErrorNotEnoughMemory);
    else
      SetLastErrorFromErrno(errno);
    return nullptr;
  }
  return base;
}

}  // namespace

std::size_t PageSize() noexcept {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void* ReserveMemory(std::size_t size) noexcept { return Map(size, PROT_NONE); }

void* AllocateMemory(std::size_t size) noexcept { return Map(size, PROT_READ | PROT_WRITE); }

bool CommitMemory(void* address, std::size_t size) noexcept {
  char* first;
  std::size_t length;
  if (!address || size == 0 || !PageRange(address, size, &first, &length))
    return FailWith(kErrorInvalidParameter);
  if (::mprotect(first, length, PROT_READ | PROT_WRITE) != 0) {
    return FailWith(errno == ENOMEM ? kErrorNotEnoughMemory : kErrorInvalidParameter);
  }
  return true;
}

bool DecommitMemory(void* address, std::size_t size) noexcept {
  char* first;
  std::size_t length;
  if (!address || size == 0 || !IsPageAligned(address) ||
      !PageRange(address, size, &first, &length))
    return FailWith(kErrorInvalidParameter);
  // Replacing the pages with a fresh inaccessible mapping drops their
  // contents, so a later commit reads zeros again.
  void* again = ::mmap(first, length, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
  if (again == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool ReleaseMemory(void* address, std::size_t size) noexcept {
  if (!address || size == 0 || !IsPageAligned(address)) return FailWith(kErrorInvalidParameter);
  if (::munmap(address, size) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

}  // namespace zun::platform
