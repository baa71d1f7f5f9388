// The base interfaces of the component model.
//
// An interface is an abstract class of pure virtual operations in a fixed slot
// order whose first three are AddRef, Release and QueryInterface. It carries its
// id as `kIid`, so queries, holders and factories are written once as templates.
// Interfaces declare no virtual destructor: objects are destroyed by their own
// Release, never through an interface pointer.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zun/rtl/result.h"

namespace zun {

// Id 0 always names an object's base interface.
struct IObject {
  static constexpr iid_t kIid = 0;

  // Both answer the new count (static objects answer 0).
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  // Stores the interface of that id (with one reference) and answers 0, or
  // stores null and answers 0x80000001.
  virtual result_t QueryInterface(iid_t iid, void** out) = 0;

 protected:
  ~IObject() = default;
};

template <class I>
concept Interface = requires {
  { I::kIid } -> std::convertible_to<iid_t>;
}
&&std::is_base_of_v<IObject, I>;

struct IServiceLocator;

// Creates objects of one class.
struct IObjectFactory : IObject {
  static constexpr iid_t kIid = 0x80077a33;
  // Stores null first; on success the new object's interface `iid`.
  virtual result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) = 0;

 protected:
  ~IObjectFactory() = default;
};

// Every object reaches its services (allocator, tracer, ...) through this.
struct IServiceLocator : IObject {
  static constexpr iid_t kIid = 0x84b5bc07;
  // `param` is 0 for every caller of this module.
  virtual result_t GetInterface(iid_t iid, std::uint32_t param, void** out) = 0;

 protected:
  ~IServiceLocator() = default;
};

// The allocator objects are built with and strings take their memory from.
struct IAllocator : IObject {
  static constexpr iid_t kIid = 0x9cca5603;
  // Null when no block can be had.
  virtual void* Alloc(std::size_t size) = 0;
  // Null pointer: allocates; size 0: frees and answers null; else resizes.
  virtual void* Realloc(void* p, std::size_t size) = 0;
  virtual void Free(void* p) = 0;

 protected:
  ~IAllocator() = default;
};

}  // namespace zun
