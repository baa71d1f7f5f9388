// The allocators factory: allocators that each own a private heap. Releasing
// an allocator's last reference destroys its heap with every block in it.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

struct IAllocatorsFactory : IObject {
  static constexpr iid_t kIid = 0x8b877874;
  // Bit 0 of `flags`: blocks from Alloc are zero-filled. Other bits are ignored.
  virtual result_t CreateAllocatorEx(std::uint32_t flags, IAllocator** out) = 0;
  virtual result_t CreateAllocator(IAllocator** out) = 0;

 protected:
  ~IAllocatorsFactory() = default;
};

inline constexpr std::uint32_t kAllocatorZeroMemory = 0x1;

namespace class_ids {
inline constexpr clsid_t kAllocatorsFactory = 0x50346620;
}

}  // namespace zun
