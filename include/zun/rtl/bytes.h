// Bytes: the framework's byte string, a vector whose storage comes from a
// framework allocator (null: the process heap). Components that hand byte
// strings across an interface use it, so the receiver's copy grows on the
// receiver's allocator.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/std_allocator.h"

namespace zun {

using Bytes = std::vector<std::uint8_t, StdAllocator<std::uint8_t>>;

}  // namespace zun
