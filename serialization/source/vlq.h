// Variable-length integers of the binary form: base-128, the most significant
// non-zero group first, bit 7 set on every byte but the last; zero is 00.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/rtl/result.h"

namespace zun::serialization {

inline constexpr std::size_t kMaxVlq32 = 5;
inline constexpr std::size_t kMaxVlq64 = 10;

// Writes the VLQ of `value` into `out` (room for kMaxVlq64) and answers its length.
inline std::size_t EncodeVlq(std::uint64_t value, std::uint8_t* out) noexcept {
  std::size_t groups = 1;
  for (std::uint64_t rest = value >> 7; rest; rest >>= 7) ++groups;
  for (std::size_t i = 0; i < groups; ++i) {
    const unsigned shift = static_cast<unsigned>(7 * (groups - 1 - i));
    const std::uint8_t group = static_cast<std::uint8_t>((value >> shift) & 0x7F);
    out[i] = i + 1 < groups ? static_cast<std::uint8_t>(group | 0x80) : group;
  }
  return groups;
}

// Decodes a VLQ of at most `max_bytes` bytes whose value must not exceed
// `max_value`, reading [*pos, end). Answers 0 and advances *pos; 0x80000062
// when the bytes end inside it; 0x8000004b for a longer run or a value
// beyond `max_value` (*pos is not moved on failure).
inline result_t DecodeVlq(const std::uint8_t* data, std::size_t* pos, std::size_t end,
                          std::size_t max_bytes, std::uint64_t max_value,
                          std::uint64_t* out) noexcept {
  std::uint64_t value = 0;
  std::size_t at = *pos;
  for (std::size_t n = 0;; ++n) {
    if (n == max_bytes) return results::kUnspecified;
    if (at >= end) return results::kOutOfSpace;
    const std::uint8_t byte = data[at++];
    if (value > (max_value >> 7)) return results::kUnspecified;
    value = (value << 7) | (byte & 0x7F);
    if (value > max_value) return results::kUnspecified;
    if (!(byte & 0x80)) break;
  }
  *pos = at;
  *out = value;
  return results::kOk;
}

}  // namespace zun::serialization
