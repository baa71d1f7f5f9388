// Descriptors from the C++ types themselves.
//
//   // header, in the type's namespace:
//   struct PoolSettings { std::uint32_t minimum; bool async; };
//   ZUN_DECLARE_SERIALIZABLE(PoolSettings, 0x8447e76f)
//
//   // one .cc, in the same namespace:
//   ZUN_DEFINE_SERIALIZABLE(PoolSettings,
//                           ZUN_FIELD(PoolSettings, minimum),
//                           ZUN_FIELD_AS(PoolSettings, async, type_codes::kBool))
//
// Offsets and sizes come from offsetof and sizeof; type codes, flags,
// container operations and the descriptors of nested types from the member
// types (a member type that cannot be described fails to compile). The
// descriptor and its field table are constant data (constinit): nothing runs
// at load time, and descriptors in different files refer to each other by
// address. The descriptor also carries the binary codec compiled from the
// field table (compiled_codec.h).
//
// Member types understood: bool, the fixed-width integers, enums (by their
// underlying type), double, string_t, wstring_t, Variant, ByteRange, described
// structures (nested in place), value types (ZUN_DECLARE_VALUE_TYPE),
// std::vector<E> and E[N]/std::array<E, N> of any of these (bytes: a byte
// vector and a byte range), enabled_t<E>, initialized_t<E>, AnyObject or
// AnyObjectPtr (polymorphic object; ZUN_FIELD_OBJECT names the base type),
// ObjectById,
// and pointers E* (followed; never null when serialized).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "zun/rtl/string.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/compiled_codec.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/field_flags.h"
#include "zun/serialization/optional_field.h"
#include "zun/serialization/type_codes.h"
#include "zun/serialization/type_operations.h"
#include "zun/serialization/value_operations.h"
#include "zun/serialization/variant.h"

namespace zun {

template <class T>
concept ValueType = Described<T> && requires(const T* p) {
  { ZunValueOperationsOf(p) } -> std::same_as<const ValueOperations*>;
};

template <class T>
constexpr std::uint32_t SerializationIdOf() noexcept {
  return ZunSerializationIdOf(static_cast<const T*>(nullptr));
}

namespace describe {

template <class M>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using Element = E;
};
template <class M>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {
  using Element = E;
  static constexpr std::size_t kCount = N;
};
template <class M>
struct IsEnabled : std::false_type {};
template <class E>
struct IsEnabled<enabled_t<E>> : std::true_type {
  using Value = E;
};
template <class M>
struct IsInitialized : std::false_type {};
template <class E>
struct IsInitialized<initialized_t<E>> : std::true_type {
  using Value = E;
};

template <class M>
constexpr std::uint32_t PlainCode() noexcept {
  using namespace type_codes;
  if constexpr (std::is_enum_v<M>)
    return PlainCode<std::underlying_type_t<M>>();
  else if constexpr (std::is_same_v<M, bool>)
    return kBool;
  else if constexpr (std::is_same_v<M, std::int8_t> || std::is_same_v<M, char>)
    return kInt8;
  else if constexpr (std::is_same_v<M, std::uint8_t>)
    return kUInt8;
  else if constexpr (std::is_same_v<M, std::int16_t>)
    return kInt16;
  else if constexpr (std::is_same_v<M, std::uint16_t> || std::is_same_v<M, char16_t>)
    return kUInt16;
  else if constexpr (std::is_same_v<M, std::int32_t>)
    return kLong;
  else if constexpr (std::is_same_v<M, std::uint32_t>)
    return kUInt32;
  else if constexpr (std::is_same_v<M, std::int64_t>)
    return kInt64;
  else if constexpr (std::is_same_v<M, std::uint64_t>)
    return kUInt64;
  else if constexpr (std::is_same_v<M, double>)
    return kDouble;
  else if constexpr (std::is_same_v<M, string_t>)
    return kString;
  else if constexpr (std::is_same_v<M, wstring_t>)
    return kWideString;
  else if constexpr (std::is_same_v<M, Variant>)
    return kVariant;
  else if constexpr (std::is_same_v<M, ByteRange>)
    return kByteRange;
  else
    return 0;
}

template <class E>
constexpr bool kIsContainer = IsVector<E>::value || IsStdArray<E>::value || std::is_array_v<E>;

template <class E>
constexpr bool kIsByte =
    std::is_same_v<E, std::uint8_t> || std::is_same_v<E, std::int8_t> || std::is_same_v<E, char>;

// The row of a member of type M named `name` at `offset`. `code` replaces the
// type code of a plain value (or names the base type's id of an AnyObject);
// `extra` is or-ed into the flags (field_flags::kKey).
template <class M>
constexpr FieldDescriptor Field(const char* name, std::size_t offset, std::uint32_t code = 0,
                                std::uint32_t extra = 0) {
  using namespace field_flags;
  FieldDescriptor row = kEndFieldRow;
  row.name = name;
  row.offset = static_cast<std::uint32_t>(offset);
  row.size = sizeof(M);
  row.flags = 0;
  if constexpr (IsEnabled<M>::value || IsInitialized<M>::value) {
    using E = typename M::value_type;
    if constexpr (IsEnabled<M>::value)
      static_assert(OptionalLayout<E>::kEnabledOffset == sizeof(E));
    else
      static_assert(OptionalLayout<E>::kInitializedOffset == sizeof(E));
    row = Field<E>(name, offset, code, 0);
    row.size = sizeof(M);
    row.flags |= kStaticType | (IsEnabled<M>::value ? kEnabledCompanion : kInitializedCompanion);
    row.value_size = sizeof(E);
    if constexpr (IsInitialized<M>::value) row.value_type_operations = &kTypeOperations<E>;
  } else if constexpr (IsVector<M>::value) {
    using E = typename IsVector<M>::Element;
    static_assert(!kIsContainer<E>,
                  "containers of containers cannot be described; wrap the inner one");
    if constexpr (kIsByte<E>) {
      row.type = type_codes::kByte;
    } else {
      row = Field<E>(name, offset, code, 0);
      row.size = sizeof(M);
      row.container = &kVectorOperations<E>;
    }
    row.flags |= kContainer;
  } else if constexpr (std::is_array_v<M> || IsStdArray<M>::value) {
    using E = std::remove_cvref_t<decltype(std::declval<M&>()[0])>;
    static_assert(!kIsContainer<E>, "arrays of containers cannot be described; wrap the inner one");
    constexpr std::uint32_t n = static_cast<std::uint32_t>(sizeof(M) / sizeof(E));
    if constexpr (kIsByte<E>) {
      row.type = type_codes::kByte;
    } else {
      row = Field<E>(name, offset, code, 0);
      row.size = sizeof(M);
      row.container = &kArrayOperations<E, n>;
    }
    row.flags |= kFixedArray;
  } else if constexpr (std::is_base_of_v<AnyObject, M> && sizeof(M) == sizeof(AnyObject)) {
    row.type = code;
    row.flags = kKindPolymorphic;
  } else if constexpr (std::is_same_v<M, ObjectById>) {
    row.type = code;
    row.flags = kKindObjectById;
  } else if constexpr (std::is_pointer_v<M>) {
    row = Field<std::remove_cv_t<std::remove_pointer_t<M>>>(name, offset, code, 0);
    row.size = sizeof(M);
    row.flags |= kPointer;
  } else if constexpr (ValueType<M>) {
    row.type = SerializationIdOf<M>();
    row.flags = kValueTypeRow;
    row.value_operations = ZunValueOperationsOf(static_cast<const M*>(nullptr));
    row.descriptor = DescriptorOf<M>();
  } else if constexpr (Described<M>) {
    row.type = SerializationIdOf<M>();
    row.flags = kNestedRow;
    row.size = 0;
    row.descriptor = DescriptorOf<M>();
  } else {
    static_assert(PlainCode<M>() != 0, "this member type cannot be described");
    row.type = code ? code : PlainCode<M>();
  }
  row.flags |= extra;
  return row;
}

// The row that makes Base's fields part of Derived's (at offset 0).
template <class Derived, class Base>
constexpr FieldDescriptor BaseRow() {
  static_assert(std::is_base_of_v<Base, Derived>);
  // A vtable that only the derived type adds would move the base off 0.
  static_assert(std::is_polymorphic_v<Base> == std::is_polymorphic_v<Derived>);
  FieldDescriptor row = kEndFieldRow;
  row.type = SerializationIdOf<Base>();
  row.name = nullptr;
  row.flags = field_flags::kBaseRow;
  row.offset = 0;
  row.size = 0;
  row.descriptor = DescriptorOf<Base>();
  return row;
}

}  // namespace describe
}  // namespace zun

// offsetof of types that are not standard-layout (a base with fields, a
// polymorphic type) is supported by both compilers; the warning says nothing
// here, where the offset is only used to find the member again.
#define ZUN_DESCRIBE_PUSH_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define ZUN_DESCRIBE_POP_ _Pragma("GCC diagnostic pop")

#define ZUN_DECLARE_SERIALIZABLE(Type, serialization_id)                                  \
  extern const ::zun::SerializationDescriptor zun_descriptor_##Type;                      \
  constexpr const ::zun::SerializationDescriptor* ZunDescriptorOf(const Type*) noexcept { \
    return &zun_descriptor_##Type;                                                        \
  }                                                                                       \
  constexpr ::std::uint32_t ZunSerializationIdOf(const Type*) noexcept { return serialization_id; }

#define ZUN_DEFINE_SERIALIZABLE(Type, ...)                                          \
  ZUN_DESCRIBE_PUSH_                                                                \
  static constexpr ::zun::FieldDescriptor zun_fields_##Type[] = {                   \
      __VA_ARGS__ __VA_OPT__(, )::zun::kEndFieldRow};                               \
  constinit const ::zun::SerializationDescriptor zun_descriptor_##Type{             \
      ZunSerializationIdOf(static_cast<const Type*>(nullptr)), #Type, sizeof(Type), \
      zun_fields_##Type, &::zun::kTypeOperations<Type>,                             \
      &::zun::compiled_codec::kCodec<zun_fields_##Type>};                           \
  ZUN_DESCRIBE_POP_

// A value type: a descriptor with the one row that hands the whole value to
// its ValueOperations.
#define ZUN_DECLARE_VALUE_TYPE(Type, serialization_id)                                 \
  ZUN_DECLARE_SERIALIZABLE(Type, serialization_id)                                     \
  extern const ::zun::ValueOperations zun_value_operations_##Type;                     \
  constexpr const ::zun::ValueOperations* ZunValueOperationsOf(const Type*) noexcept { \
    return &zun_value_operations_##Type;                                               \
  }

#define ZUN_DEFINE_VALUE_TYPE(Type, write_bytes, read_bytes, write_text, read_text)              \
  constinit const ::zun::ValueOperations zun_value_operations_##Type{2, write_bytes, read_bytes, \
                                                                     write_text, read_text};     \
  static constexpr ::zun::FieldDescriptor zun_fields_##Type[] = {                                \
      {ZunSerializationIdOf(static_cast<const Type*>(nullptr)), "",                              \
       ::zun::field_flags::kValueTypeRow, 0, 0, &zun_value_operations_##Type,                    \
       &zun_descriptor_##Type, nullptr, 0, nullptr},                                             \
      ::zun::kEndFieldRow};                                                                      \
  constinit const ::zun::SerializationDescriptor zun_descriptor_##Type{                          \
      ZunSerializationIdOf(static_cast<const Type*>(nullptr)), #Type, sizeof(Type),              \
      zun_fields_##Type, &::zun::kTypeOperations<Type>};

#define ZUN_FIELD(Type, member) \
  ::zun::describe::Field<decltype(Type::member)>(#member, offsetof(Type, member))
#define ZUN_FIELD_AS(Type, member, code) \
  ::zun::describe::Field<decltype(Type::member)>(#member, offsetof(Type, member), code)
#define ZUN_FIELD_FLAGS(Type, member, flags) \
  ::zun::describe::Field<decltype(Type::member)>(#member, offsetof(Type, member), 0, flags)
#define ZUN_FIELD_NAMED(Type, member, name, code) \
  ::zun::describe::Field<decltype(Type::member)>(name, offsetof(Type, member), code)
#define ZUN_FIELD_OBJECT(Type, member, BaseType)                                  \
  ::zun::describe::Field<decltype(Type::member)>(#member, offsetof(Type, member), \
                                                 ::zun::SerializationIdOf<BaseType>())
#define ZUN_BASE(Type, Base) ::zun::describe::BaseRow<Type, Base>()
