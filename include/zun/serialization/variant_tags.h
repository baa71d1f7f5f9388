// Tags of the variant: what its payload is.
#pragma once

#include <cstdint>

namespace zun::variant_tags {

inline constexpr std::uint32_t kEmpty = 0;
inline constexpr std::uint32_t kNull = 1;
inline constexpr std::uint32_t kBool = 2;
inline constexpr std::uint32_t kInt8 = 3;
inline constexpr std::uint32_t kInt16 = 4;
inline constexpr std::uint32_t kInt32 = 5;
inline constexpr std::uint32_t kInt64 = 6;
inline constexpr std::uint32_t kUInt8 = 7;
inline constexpr std::uint32_t kUInt16 = 8;
inline constexpr std::uint32_t kUInt32 = 9;
inline constexpr std::uint32_t kUInt64 = 10;
inline constexpr std::uint32_t kDouble = 11;
inline constexpr std::uint32_t kDateTime = 12;
inline constexpr std::uint32_t kInterface = 13;
inline constexpr std::uint32_t kString = 14;
inline constexpr std::uint32_t kWideString = 15;
inline constexpr std::uint32_t kByteRange = 16;
inline constexpr std::uint32_t kObject = 17;
inline constexpr std::uint32_t kByteVector = 0x1007;  // kUInt8 with the vector bit 0x1000
// Added to a tag: the variant refers to a value of that tag held elsewhere.
inline constexpr std::uint32_t kReference = 0x4000;
inline constexpr std::uint32_t kByteVectorReference = kReference + kByteVector;  // 0x5007

// The tag of the value a variant of tag `tag` holds or refers to.
constexpr std::uint32_t ValueTag(std::uint32_t tag) noexcept { return tag & ~kReference; }
constexpr bool IsReference(std::uint32_t tag) noexcept { return (tag & kReference) != 0; }
// Tags 0..17, 0x1007, their references 0x4000..0x4011 and 0x5007.
constexpr bool IsValid(std::uint32_t tag) noexcept {
  const std::uint32_t value = ValueTag(tag);
  return value <= kObject || value == kByteVector;
}

}  // namespace zun::variant_tags
