// Operation tables generated from C++ types: the TypeOperations of a type and
// the ContainerOperations of std::vector<E> and of fixed arrays E[N]. All are
// constant data.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/internal_check.h"
#include "zun/serialization/descriptor.h"

namespace zun {

// Types described by ZUN_DECLARE_SERIALIZABLE (describe.h) answer their
// descriptor through this ADL hook.
template <class T>
concept Described = requires(const T* p) {
  { ZunDescriptorOf(p) } -> std::same_as<const SerializationDescriptor*>;
};

// The null pointer only carries the type, so that argument-dependent lookup finds ZunDescriptorOf.
// The constexpr branch drops the call for types without the hook, so they still compile and yield
// null, which ElementDescriptor turns into kNotFound.
template <class T>
constexpr const SerializationDescriptor* DescriptorOf() noexcept {
  if constexpr (Described<T>)
    return ZunDescriptorOf(static_cast<const T*>(nullptr));
  else
    return nullptr;
}

namespace type_operations_detail {

// Builds a T in memory the caller provides and keeps owning: a copy when a source is given, else
// the default value. What T's constructor throws passes through.
template <class T>
void* Construct(void* place, const void* source) {
  if (!place) return place;
  if (source) return new (place) T(*static_cast<const T*>(source));
  // The parentheses matter: they zero plain types such as integers, which a bare T would leave
  // indeterminate.
  return new (place) T();
}

// The result must go through Destroy and then Free of the same allocator, the order ReleaseObject
// follows. Null means no allocator or no memory; a throwing constructor is reported by its
// exception, after the block is given back.
template <class T>
void* Create(IAllocator* allocator, const void* source) {
  if (!allocator) return nullptr;
  void* place = allocator->Alloc(sizeof(T));
  if (!place) return nullptr;
  try {
    return Construct<T>(place, source);
  } catch (...) {
    allocator->Free(place);
    throw;
  }
}

// Ends the object's lifetime only; the memory stays with whoever allocated it.
template <class T>
void Destroy(void* instance) {
  if (instance) static_cast<T*>(instance)->~T();
}

// Both sides must be live T objects; unlike in Construct, neither pointer is tested for null.
template <class T>
void Assign(void* target, const void* source) {
  *static_cast<T*>(target) = *static_cast<const T*>(source);
}

inline bool Query() { return false; }

}  // namespace type_operations_detail

// The default instance is the value-initialised T; copies use T's copy
// constructor and assignment.
template <class T>
inline constexpr TypeOperations kTypeOperations{
    &type_operations_detail::Construct<T>, &type_operations_detail::Create<T>,
    &type_operations_detail::Destroy<T>, &type_operations_detail::Assign<T>,
    &type_operations_detail::Query};

namespace container_detail {

// For an element type without a descriptor, such as a plain integer, this stores null in the out
// pointer as well as answering kNotFound.
template <class E>
result_t ElementDescriptor(const SerializationDescriptor** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = DescriptorOf<E>();
  return *out ? results::kOk : results::kNotFound;
}

template <class E>
result_t ElementSize(std::uint32_t* out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = sizeof(E);
  return results::kOk;
}

// The container arrives untyped and is cast without a check, so this table must only be paired
// with a real std::vector of exactly E.
template <class E>
struct Vector {
  using Type = std::vector<E>;
  // Growing from 3 to 5 keeps elements 0 to 2 and adds two value-initialised ones; it may move the
  // block, so pointers from GetElement must be fetched again. Exceptions become result codes here
  // because one leaving a noexcept function would end the process.
  static result_t Resize(void* container, std::uint32_t count) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    try {
      static_cast<Type*>(container)->resize(count);
      return results::kOk;
    } catch (...) {
      return ResultFromCaughtException();
    }
  }
  static result_t GetCount(const void* container, std::uint32_t* count) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
    const std::size_t n = static_cast<const Type*>(container)->size();
    // Without this test a size of 0x100000000 would be cut to 0 by the cast below.
    if (n > 0xFFFFFFFFu) return results::kInvalidSize;
    *count = static_cast<std::uint32_t>(n);
    return results::kOk;
  }
  static result_t GetElement(void* container, std::uint32_t index, void** element) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    if (!ZUN_INTERNAL_CHECK(element != nullptr)) return results::kInvalidArgument;
    Type& v = *static_cast<Type*>(container);
    if (!ZUN_INTERNAL_CHECK(index < v.size())) return results::kInvalidArgument;
    *element = &v[index];
    return results::kOk;
  }
};

// A fixed array keeps its N elements: resizing to fewer leaves them (the
// data simply had fewer), resizing to more answers 0x8000005c.
template <class E, std::uint32_t N>
struct Array {
  static result_t Resize(void* container, std::uint32_t count) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    return count <= N ? results::kOk : results::kInvalidSize;
  }
  // Answers N whatever Resize was given: with N = 3, Resize to 2 succeeds and the count is still
  // 3.
  static result_t GetCount(const void* container, std::uint32_t* count) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
    *count = N;
    return results::kOk;
  }
  static result_t GetElement(void* container, std::uint32_t index, void** element) noexcept {
    if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
    if (!ZUN_INTERNAL_CHECK(element != nullptr)) return results::kInvalidArgument;
    if (!ZUN_INTERNAL_CHECK(index < N)) return results::kInvalidArgument;
    *element = static_cast<E*>(container) + index;
    return results::kOk;
  }
};

}  // namespace container_detail

template <class E>
inline constexpr ContainerOperations kVectorOperations{
    &container_detail::Vector<E>::Resize, &container_detail::Vector<E>::GetCount,
    &container_detail::Vector<E>::GetElement, &container_detail::ElementDescriptor<E>,
    &container_detail::ElementSize<E>, sizeof(E)};

// N is part of the table's type, so E[2] and E[3] have separate tables, while the element
// functions are shared with the vector table of E.
template <class E, std::uint32_t N>
inline constexpr ContainerOperations kArrayOperations{
    &container_detail::Array<E, N>::Resize, &container_detail::Array<E, N>::GetCount,
    &container_detail::Array<E, N>::GetElement, &container_detail::ElementDescriptor<E>,
    &container_detail::ElementSize<E>, sizeof(E)};

}  // namespace zun
