// Serialization descriptors: static, read-only records that name a structure,
// give its size, list its fields (type, name, flags, offset, size) and carry
// the operations that create, copy and destroy an instance.
//
// Descriptors are made from the C++ types themselves (describe.h), as
// constant data: no descriptor needs a run-time initialiser, and rows refer to
// the descriptors of other types by address.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/serialization/field_flags.h"

namespace zun {

struct SerializationDescriptor;
struct ValueOperations;
struct BinaryCodec;

// The byte vector of byte-vector fields (type code 15 with the container bit).
using ByteVector = std::vector<std::uint8_t>;

// Caller memory as a byte range (variant tag 16, type code 41).
struct ByteRange {
  std::uint8_t* begin;
  std::uint8_t* end;
};
struct ConstByteRange {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

// A polymorphic object (kind 0x30000, variant tag 17): the object, the
// descriptor of its concrete type, and the allocator that owns its memory.
struct AnyObject {
  void* object;
  const SerializationDescriptor* descriptor;
  IAllocator* holder;  // one reference while `object` is set
};

// An object by id (kind 0x20000).
struct ObjectById {
  void* object;
  std::uint32_t serialization_id;
};

// An object with its descriptor, as the serializers take it.
struct ObjectRef {
  const void* object;
  const SerializationDescriptor* descriptor;
};

// Creation, copying and destruction of instances of one type.
struct TypeOperations {
  // Constructs at `place` the default instance (null source) or a copy of
  // `source`; answers `place` (a null place does nothing).
  void* (*construct)(void* place, const void* source);
  // The descriptor's size from `allocator`, constructed as above; null when
  // the allocation fails.
  void* (*create)(IAllocator* allocator, const void* source);
  // Runs the destructor in place; the memory is not freed.
  void (*destroy)(void* instance);
  void (*assign)(void* target, const void* source);
  // False for every type of this module.
  bool (*query)();
};

// The elements of a container field. Every operation answers a result code:
// 0x80000046 for a null container or out pointer, or an index at or past the
// count (each reported once through the internal check).
struct ContainerOperations {
  // Destroys elements past `count` or appends default ones.
  result_t (*resize)(void* container, std::uint32_t count);
  // 0x8000005c when the count does not fit 32 bits.
  result_t (*get_count)(const void* container, std::uint32_t* count);
  result_t (*get_element)(void* container, std::uint32_t index, void** element);
  // 0 and the element type's descriptor, or null and 0x8000004c.
  result_t (*element_descriptor)(const SerializationDescriptor** out);
  result_t (*element_size)(std::uint32_t* out);
  // The distance between elements when they lie one after the other from
  // element 0 (std::vector, fixed arrays), so that a codec may walk them
  // without a call per element; 0 when they may not.
  std::uint32_t contiguous_stride = 0;
};

// One row of a field table. A table ends with the row whose flags are
// field_flags::kEndRow (all other members zero/null).
struct FieldDescriptor {
  // A type code below 66 for a plain value; the serialization id of the
  // described type for structures, bases, objects and value types.
  std::uint32_t type;
  // Null for a base-class row; "" for the single row of a value type.
  const char* name;
  std::uint32_t flags;
  std::uint32_t offset;
  // Bytes of the field (0 for base-class and nested-structure rows).
  std::uint32_t size;
  // A value type's own byte and text forms; null otherwise.
  const ValueOperations* value_operations;
  // The described type of the field (or of a container's elements), when
  // known statically; otherwise `type` is resolved as a serialization id.
  const SerializationDescriptor* descriptor;
  const ContainerOperations* container;
  // Optional fields (flags 0x1000000, 0x2000000): the size of the value before
  // its presence byte, and the operations that construct and destroy it.
  std::uint32_t value_size;
  const TypeOperations* value_type_operations;

  constexpr bool IsEnd() const noexcept { return flags == field_flags::kEndRow; }
  constexpr std::uint32_t kind() const noexcept { return field_flags::KindOf(flags); }
};

struct SerializationDescriptor {
  std::uint32_t id;  // unique among the descriptors a registry holds
  const char* name;
  std::uint32_t size;
  const FieldDescriptor* fields;  // ended by the end row
  const TypeOperations* operations;
  // The binary form compiled for the type (binary_codec.h); null: the binary
  // serializer walks the fields.
  const BinaryCodec* binary_codec = nullptr;
};

inline constexpr FieldDescriptor kEndFieldRow{
    0, nullptr, field_flags::kEndRow, 0, 0, nullptr, nullptr, nullptr, 0, nullptr};

}  // namespace zun
