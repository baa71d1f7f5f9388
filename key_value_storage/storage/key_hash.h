// The key hash kept beside every key (column `keyhash`), by which lookups
// find a key's rows through the index before comparing the bytes. Stored
// files depend on this exact function: its order of operations and its
// constant must never change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zun::data_storage {

// h = h ^ ((h << 6) + (h >> 2) + byte + 0x9e3779b9) for each byte, from 0,
// modulo 2^32: "" gives 0, "a" 0x9e377a1a, "abc" 0xfb515711.
constexpr std::uint32_t CalculateHash(const std::uint8_t* key, std::size_t size) noexcept {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < size; ++i) h ^= (h << 6) + (h >> 2) + key[i] + 0x9e3779b9u;
  return h;
}

}  // namespace zun::data_storage
