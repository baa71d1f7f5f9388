// The module-wide count of live objects: what tells a host whether the module
// may be unloaded.
#pragma once

#include <cstdint>

namespace zun {

class LiveObjects {
 public:
  static void Increment() noexcept;
  static void Decrement() noexcept;
  static std::uint32_t Count() noexcept;
};

}  // namespace zun
