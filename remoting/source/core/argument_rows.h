// The rows of the argument descriptors: for each position of a method, the
// (type, flags, size, element handler) of its value in one direction, or the
// zero-size placeholder where that direction carries nothing. These fix the
// wire bytes of every ordinary method (the binary serializer's encoding of
// the request and reply lists), so they are spelled once, here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/serialization/descriptor.h"
#include "zun/serialization/type_codes.h"

namespace zun::remoting::marshal {

namespace wire {
// A position this direction does not carry: nothing on the wire.
inline constexpr std::uint32_t kPlaceholderType = type_codes::kSkip;  // 0x25
inline constexpr std::uint32_t kPlaceholderFlags = 0x0f;
// The slot holds a pointer to the value.
inline constexpr std::uint32_t kPointer = field_flags::kPointer;  // 0x10
// The slot holds a pointer to a container, followed before anything else.
inline constexpr std::uint32_t kIndirect = field_flags::kIndirect;  // 0x8000

inline constexpr std::uint32_t kInt32Type = type_codes::kInt32;      // 0x12, results and u32
inline constexpr std::uint32_t kInt64Type = type_codes::kInt64;      // 0x13, handles
inline constexpr std::uint32_t kBoolType = type_codes::kBool;        // 0x26
inline constexpr std::uint32_t kWideType = type_codes::kWideString;  // 0x40
inline constexpr std::uint32_t kByteType = type_codes::kByte;        // 0x0f

inline constexpr std::uint32_t kIdFlags = field_flags::kFixedArray | kPointer;  // 0x4010
inline constexpr std::uint32_t kIdVectorFlags =
    kIndirect | field_flags::kFixedArray | field_flags::kContainer;                 // 0xe000
inline constexpr std::uint32_t kVectorFlags = kIndirect | field_flags::kContainer;  // 0xa000
inline constexpr std::uint32_t kRecordVectorFlags =
    field_flags::kKindNested | kVectorFlags;  // 0x1a000
inline constexpr std::uint32_t kAnyObjectFlags =
    field_flags::kKindPolymorphic | kIndirect;                                   // 0x38000
inline constexpr std::uint32_t kObjectByIdFlags = field_flags::kKindObjectById;  // 0x20000

static_assert(kIdVectorFlags == 0xe000 && kVectorFlags == 0xa000 && kRecordVectorFlags == 0x1a000 &&
              kAnyObjectFlags == 0x38000);
}  // namespace wire

constexpr FieldDescriptor ValueRow(std::uint32_t type, std::uint32_t flags, std::size_t offset,
                                   std::size_t size,
                                   const ContainerOperations* container = nullptr) noexcept {
  FieldDescriptor row = kEndFieldRow;
  row.type = type;
  row.name = "argument";
  row.flags = flags;
  row.offset = static_cast<std::uint32_t>(offset);
  row.size = static_cast<std::uint32_t>(size);
  row.container = container;
  return row;
}

constexpr FieldDescriptor PlaceholderRow(std::size_t offset) noexcept {
  return ValueRow(wire::kPlaceholderType, wire::kPlaceholderFlags, offset, 0);
}

// The element handler of a vector of 16-byte ids: the vector's memory is a
// byte vector of 16 bytes per element.
extern const ContainerOperations kIdVectorOperations;
inline constexpr std::uint32_t kIdSize = 16;

}  // namespace zun::remoting::marshal
