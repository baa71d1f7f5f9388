// What a record may hold: SQLite takes lengths as signed 32-bit counts.
#pragma once

#include <cstddef>

namespace zun::data_storage {

inline constexpr std::size_t kMaxRecordPartLength = 0x7fffffff;

// A key is 1 to kMaxRecordPartLength bytes; a value at most that.
constexpr bool KeyLengthFits(std::size_t length) noexcept {
  return length != 0 && length <= kMaxRecordPartLength;
}
constexpr bool ValueLengthFits(std::size_t length) noexcept {
  return length <= kMaxRecordPartLength;
}

}  // namespace zun::data_storage
