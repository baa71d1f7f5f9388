// Type codes of plain values (row word "type" below 66) and the variant tag by
// which a value of each code is carried.
#pragma once

#include <cstdint>

#include "zun/serialization/variant_tags.h"

namespace zun::type_codes {

inline constexpr std::uint32_t kUInt8 = 2;
inline constexpr std::uint32_t kUInt16 = 3;
inline constexpr std::uint32_t kUInt32 = 4;
inline constexpr std::uint32_t kUInt64 = 5;
inline constexpr std::uint32_t kBool32 = 6;
inline constexpr std::uint32_t kInt8 = 7;
inline constexpr std::uint32_t kChar16 = 8;
inline constexpr std::uint32_t kULong = 11;
inline constexpr std::uint32_t kLong = 13;
inline constexpr std::uint32_t kHandle32 = 14;
inline constexpr std::uint32_t kByte = 15;  // fixed byte arrays and byte vectors
inline constexpr std::uint32_t kInt16 = 17;
inline constexpr std::uint32_t kInt32 = 18;  // the 32-bit integer of the settings structures
inline constexpr std::uint32_t kInt64 = 19;
inline constexpr std::uint32_t kUInt64Alt = 30;
inline constexpr std::uint32_t kDouble = 32;
inline constexpr std::uint32_t kString = 33;
inline constexpr std::uint32_t kSkip = 37;  // serializers skip the field
inline constexpr std::uint32_t kBool = 38;  // one-byte bool
inline constexpr std::uint32_t kDateTime = 39;
inline constexpr std::uint32_t kVariant = 40;
inline constexpr std::uint32_t kByteRange = 41;
inline constexpr std::uint32_t kWideString = 64;
inline constexpr std::uint32_t kStringAlt = 65;

// Codes from here on are not plain values (0x80000057 when met as one).
inline constexpr std::uint32_t kLimit = 66;

// The variant tag of a plain value's code; kEmpty for codes that cannot be
// carried (0x8000005d when met).
constexpr std::uint32_t VariantTagOf(std::uint32_t code) noexcept {
  namespace tags = variant_tags;
  switch (code) {
    case 6:
    case 38:
      return tags::kBool;
    case 7:
    case 15:
      return tags::kInt8;
    case 17:
      return tags::kInt16;
    case 13:
    case 18:
    case 53:
    case 54:
      return tags::kInt32;
    case 19:
      return tags::kInt64;
    case 2:
      return tags::kUInt8;
    case 3:
    case 8:
      return tags::kUInt16;
    case 4:
    case 11:
    case 14:
    case 60:
    case 61:
    case 62:
    case 63:
      return tags::kUInt32;
    case 5:
    case 30:
      return tags::kUInt64;
    case 32:
      return tags::kDouble;
    case 39:
      return tags::kDateTime;
    case 41:
      return tags::kByteRange;
    case 33:
    case 65:
      return tags::kString;
    case 64:
      return tags::kWideString;
    default:
      return code >= 20 && code <= 29 ? tags::kUInt32 : tags::kEmpty;
  }
}

}  // namespace zun::type_codes
