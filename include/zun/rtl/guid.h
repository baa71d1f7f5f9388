// A 16-byte interface or class identifier of the platform's component model
// (GUID), as the module meets them in platform records.
#pragma once

#include <cstdint>
#include <cstring>

namespace zun {

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// True when the 16 bytes are equal.
inline bool IsEqualGuid(const Guid& a, const Guid& b) noexcept {
  return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

}  // namespace zun
