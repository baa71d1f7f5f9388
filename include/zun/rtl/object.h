// The object model: reference counting, interface queries and construction.
//
//   class Registry final : public zun::ServiceObject<Registry, IRegistry, IOther> {
//    public:
//     explicit Registry(IServiceLocator* locator) : ServiceObject(locator) {}
//     result_t Construct();   // optional second construction step
//     ...
//   };
//   StaticFactory<Registry>::Get()  // the class's factory, for the module table
//
// Object<Derived, I...> writes AddRef, Release and QueryInterface once for
// the listed interfaces (id 0 gives the first one; an interface that names a
// `ParentInterface` is also found by its parent's id; a class may answer more
// ids through `void* QueryOther(iid_t)`). Every object counts as live from the
// start of its construction to the end of its destruction.
//
// HeapObject memory comes from operator new; ServiceObject memory from the
// allocator that the service locator hands out, and such an object holds the
// locator, that allocator and the locator's tracer for its whole life.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/heap.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/trace.h"

namespace zun {

namespace detail {

template <class I>
concept HasParentInterface = requires {
  typename I::ParentInterface;
};

template <class I>
constexpr bool Answers(iid_t iid) noexcept {
  if (iid == I::kIid) return true;
  if constexpr (HasParentInterface<I>) return Answers<typename I::ParentInterface>(iid);
  return false;
}

template <class First, class...>
struct FirstOf {
  using type = First;
};

}  // namespace detail

template <class Derived, class... Interfaces>
class Object : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "an object implements at least one interface");

 public:
  std::uint32_t AddRef() noexcept final {
    if constexpr (NotCounted()) return 1;
    // Relaxed: taking a reference needs no ordering with other memory.
    const std::int32_t old = count_.fetch_add(1, std::memory_order_relaxed);
    if (old <= 0) ZUN_INTERNAL_CHECK_FAILED();
    return static_cast<std::uint32_t>(old + 1);
  }

  std::uint32_t Release() noexcept final {
    if constexpr (NotCounted()) return 1;
    // acq_rel: every write made through other references happens before the
    // destruction that the last release starts.
    const std::int32_t old = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (old <= 0) {
      // Already dead: undo, report, and never destroy twice.
      count_.fetch_add(1, std::memory_order_relaxed);
      ZUN_INTERNAL_CHECK_FAILED();
      return 0;
    }
    if (old == 1) Derived::DestroySelf(static_cast<Derived*>(this));
    return static_cast<std::uint32_t>(old - 1);
  }

  result_t QueryInterface(iid_t iid, void** out) noexcept final {
    if (!out) return results::kInvalidArgument;
    void* found = Find(iid);
    *out = found;
    if (!found) return results::kNoInterface;
    AddRef();
    return results::kOk;
  }

  // Takes a reference only while the object is alive: for caches that must
  // not revive an object whose last reference is being released.
  bool TryAddRef() noexcept {
    std::int32_t old = count_.load(std::memory_order_relaxed);
    while (old > 0) {
      if (count_.compare_exchange_weak(old, old + 1, std::memory_order_relaxed)) return true;
    }
    return false;
  }

  // The object as its first interface, for holders of "some object".
  IObject* AsObject() noexcept {
    return static_cast<typename detail::FirstOf<Interfaces...>::type*>(this);
  }

 protected:
  Object() noexcept { LiveObjects::Increment(); }
  ~Object() { LiveObjects::Decrement(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static void DestroySelf(Derived* self) noexcept { delete self; }

 private:
  void* Find(iid_t iid) noexcept {
    if (iid == 0) return static_cast<typename detail::FirstOf<Interfaces...>::type*>(this);
    void* found = nullptr;
    ((found || !detail::Answers<Interfaces>(iid) ? void()
                                                 : void(found = static_cast<Interfaces*>(this))),
     ...);
    if constexpr (requires(Derived & d) { d.QueryOther(iid); }) {
      if (!found) found = static_cast<Derived*>(this)->QueryOther(iid);
    }
    return found;
  }

  // A class that declares `static constexpr bool kNotCounted = true` lives
  // in its owner's scope (on its stack): AddRef and Release do nothing.
  // Asked only in the bodies above, once Derived is complete.
  static constexpr bool NotCounted() noexcept {
    if constexpr (requires { Derived::kNotCounted; }) {
      return Derived::kNotCounted;
    } else {
      return false;
    }
  }

  std::atomic<std::int32_t> count_{1};
};

// An object embedded in another one, which keeps it alive: AddRef and
// Release do nothing and answer 0. It answers id 0, its one interface and
// the further ids `kAlso`.
template <class I, iid_t... kAlso>
class EmbeddedObject : public I {
 public:
  std::uint32_t AddRef() noexcept final { return 0; }
  std::uint32_t Release() noexcept final { return 0; }
  result_t QueryInterface(iid_t iid, void** out) noexcept final {
    if (!out) return results::kInvalidArgument;
    if (iid == IObject::kIid || detail::Answers<I>(iid) || ((iid == kAlso) || ...)) {
      *out = static_cast<I*>(this);
      return results::kOk;
    }
    *out = nullptr;
    return results::kNoInterface;
  }

 protected:
  EmbeddedObject() = default;
  ~EmbeddedObject() = default;
  EmbeddedObject(const EmbeddedObject&) = delete;
  EmbeddedObject& operator=(const EmbeddedObject&) = delete;
};

// Objects built with operator new.
template <class Derived, class... Interfaces>
using HeapObject = Object<Derived, Interfaces...>;

// Throws RuntimeError "GetAllocator error: can't get interface" when the
// locator gives no allocator; `locator` must not be null.
InterfacePtr<IAllocator> GetAllocator(IServiceLocator* locator);
// Throws RuntimeError "GetTracer error: can't get interface".
InterfacePtr<ITracer> GetTracer(IServiceLocator* locator);

// Passed by the one class that cannot hold a tracer: the tracer itself.
struct WithoutTracer {};

// The header every locator-built object carries.
class ComponentHeader {
 public:
  // Holds the locator, then fetches allocator and tracer; throws (releasing
  // what it took) when the locator does not give them.
  explicit ComponentHeader(IServiceLocator* locator);
  ComponentHeader(IServiceLocator* locator, WithoutTracer);

  IServiceLocator* locator() const noexcept { return locator_.get(); }
  IAllocator* allocator() const noexcept { return allocator_.get(); }
  ITracer* tracer() const noexcept { return tracer_.get(); }

 private:
  InterfacePtr<IServiceLocator> locator_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<ITracer> tracer_;
};

template <class Derived, class... Interfaces>
class ServiceObject : public Object<Derived, Interfaces...>, public ComponentHeader {
 public:
  using ComponentHeader::allocator;
  using ComponentHeader::locator;
  using ComponentHeader::tracer;

 protected:
  explicit ServiceObject(IServiceLocator* locator) : ComponentHeader(locator) {}
  ServiceObject(IServiceLocator* locator, WithoutTracer) : ComponentHeader(locator, {}) {}

 private:
  friend class Object<Derived, Interfaces...>;
  // The memory goes back to the allocator the object was built with; the
  // extra reference keeps that allocator alive across the destructor.
  static void DestroySelf(Derived* self) noexcept {
    InterfacePtr<IAllocator> allocator(self->allocator());
    self->~Derived();
    allocator->Free(self);
  }
};

namespace detail {
template <class T>
concept HasConstruct = requires(T& t) {
  { t.Construct() } -> std::same_as<result_t>;
};
template <class T>
concept IsServiceObject = std::is_base_of_v<ComponentHeader, T>;

// Runs the second construction step; a failure is traced once and the half
// made object released.
template <class T>
result_t FinishConstruction(IServiceLocator* locator, T* object) noexcept {
  if constexpr (HasConstruct<T>) {
    result_t r;
    try {
      r = object->Construct();
    } catch (...) {
      r = ResultFromCurrentException(locator, "Exception during object construction: ");
    }
    if (Failed(r)) {
      if (InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator)) {
        ZUN_TRACE_ERROR(tracer.get())
            << "Failed to construct object; result = " << Hex(static_cast<std::uint32_t>(r));
      }
      object->Release();
      return r;
    }
  }
  return results::kOk;
}
}  // namespace detail

// Builds a T (count 1, owned by the caller) with `args` after the locator.
// Locator-built classes take their memory from the locator's allocator and
// get the locator as their first constructor argument; heap classes come from
// operator new and get `args` alone.
template <class T, class... Args>
result_t CreateObject(IServiceLocator* locator, T** out, Args&&... args) noexcept {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  *out = nullptr;
  T* object = nullptr;
  if constexpr (detail::IsServiceObject<T>) {
    if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return results::kInvalidArgument;
    InterfacePtr<IAllocator> allocator;
    if (result_t r = locator->GetInterface(IAllocator::kIid, 0, allocator.OutVoid()); Failed(r))
      return r;
    try {
      void* memory = allocator->Alloc(sizeof(T));
      if (!memory) throw BadAllocation();
      try {
        object = new (memory) T(locator, std::forward<Args>(args)...);
      } catch (...) {
        allocator->Free(memory);
        throw;
      }
    } catch (...) {
      return ResultFromCurrentException(locator, "Exception during object construction: ");
    }
  } else {
    try {
      object = new T(std::forward<Args>(args)...);
    } catch (...) {
      return ResultFromCurrentException(locator, "Exception during object construction: ");
    }
  }
  if (result_t r = detail::FinishConstruction(locator, object); Failed(r)) return r;
  *out = object;
  return results::kOk;
}

// Builds a T and answers its interface `iid`; a wrong id destroys it again.
template <class T, class... Args>
result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out, Args&&... args) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  T* object = nullptr;
  if (result_t r = CreateObject(locator, &object, std::forward<Args>(args)...); Failed(r)) return r;
  const result_t r = object->QueryInterface(iid, out);
  object->Release();
  return r;
}

}  // namespace zun
