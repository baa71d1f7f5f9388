// Test bytes written as hexadecimal text ("30 03 02 01 05").
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zun::filesystem_services::testing {

// Pairs of hex digits; blanks between them are ignored.
inline std::vector<std::uint8_t> HexBytes(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("HexBytes: not a hex digit");
  };
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char c : hex) {
    if (c == ' ') continue;
    const int value = nibble(c);
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("HexBytes: odd number of digits");
  return bytes;
}

// The bytes of any byte range (a view, a vector on another allocator) as a
// plain vector, for comparisons.
template <class Range>
std::vector<std::uint8_t> Plain(const Range& bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace zun::filesystem_services::testing
