// The flags word of a field row: the one table of its bits.
//
// A row's flags say what shape the field's value has in memory and therefore
// how the descriptor walker takes it apart. Bits that are not listed are
// reserved and must be 0.
//
//   bits        value        meaning
//   4           0x10         the field is a pointer to its value (followed before
//                            the value is visited; a null pointer is an error)
//   6           0x40         key field: the storage serializer names array
//                            elements by it
//   7           0x80         marks a base-class row (informational; the kind decides)
//   13          0x2000       variable-length container (ContainerOperations in the
//                            row); with type code 15 a byte vector
//   14          0x4000       fixed-length array; with type code 15 the field's bytes
//                            as a byte range, else ContainerOperations in the row
//   15          0x8000       the field is a pointer to its value, followed before
//                            anything else (as 0x10, checked first)
//   16..18      0x70000      the kind (below)
//   24          0x1000000    optional: a presence byte follows the value at
//                            value_size; stored as "<name>_enabled" after the value
//   25          0x2000000    optional: a presence byte follows the value at
//                            value_size; stored as "<name>_initialized" before the
//                            value, which exists (is constructed) only while set
//   29          0x20000000   the row names its type statically (descriptor,
//                            value size or value type operations are in the row)
//   30          0x40000000   with bit 29: a value type with its own operations
//
// Kinds (flags AND 0x70000):
//   0        a plain value (type code below 66)
//   0x10000  a nested structure held in place
//   0x20000  an object by id: { void* object; uint32 serialization id }
//   0x30000  a polymorphic object: AnyObject { object, descriptor, holder }
//   0x40000  a base class: its fields are part of the structure, at offset 0
//   0x50000  a structure, as 0x10000
//
// The kind is bits 16..18 only: bits 24 and 25 are companions, not kinds, so a
// nested structure with an "_enabled" byte is still of kind 0x10000.
#pragma once

#include <cstdint>

namespace zun::field_flags {

inline constexpr std::uint32_t kPointer = 0x10;
inline constexpr std::uint32_t kKey = 0x40;
inline constexpr std::uint32_t kBaseMarker = 0x80;
inline constexpr std::uint32_t kContainer = 0x2000;
inline constexpr std::uint32_t kFixedArray = 0x4000;
inline constexpr std::uint32_t kIndirect = 0x8000;
inline constexpr std::uint32_t kEnabledCompanion = 0x1000000;
inline constexpr std::uint32_t kInitializedCompanion = 0x2000000;
inline constexpr std::uint32_t kStaticType = 0x20000000;
inline constexpr std::uint32_t kOwnValue = 0x40000000;

inline constexpr std::uint32_t kKindMask = 0x70000;
inline constexpr std::uint32_t kKindValue = 0;
inline constexpr std::uint32_t kKindNested = 0x10000;
inline constexpr std::uint32_t kKindObjectById = 0x20000;
inline constexpr std::uint32_t kKindPolymorphic = 0x30000;
inline constexpr std::uint32_t kKindBase = 0x40000;
inline constexpr std::uint32_t kKindStructure = 0x50000;

// The flags word of the row that ends a field table.
inline constexpr std::uint32_t kEndRow = 0xFFFFFFFFu;

// Rows whose flags are below this carry no kind, container, pointer or
// optional bits (the "simple field" of an error record).
inline constexpr std::uint32_t kSimpleFieldLimit = 0x1000;

constexpr std::uint32_t KindOf(std::uint32_t flags) noexcept { return flags & kKindMask; }
constexpr bool IsStructureKind(std::uint32_t flags) noexcept {
  return KindOf(flags) == kKindNested || KindOf(flags) == kKindStructure;
}

// The combinations the module's own descriptors use.
inline constexpr std::uint32_t kNestedRow = kStaticType | kKindNested;                 // 0x20010000
inline constexpr std::uint32_t kBaseRow = kStaticType | kKindBase | kBaseMarker;       // 0x20040080
inline constexpr std::uint32_t kValueTypeRow = kOwnValue | kStaticType | kKindNested;  // 0x60010000
inline constexpr std::uint32_t kStructureVectorRow = kKindNested | kContainer;         // 0x12000

}  // namespace zun::field_flags
