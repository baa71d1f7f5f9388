// StaticFactory<T>: the one object factory of a creatable class T.
//
// It lives in static storage for the life of the module; AddRef and Release
// do nothing. Get() hands it out; the first call runs the class's optional
// one-time set-up (`static void T::FactorySetUp()`) under the factory's spin
// lock and registers the matching `T::FactoryTearDown()` for module unload.
// CreateInstance builds a T through CreateObject (object.h) and answers the
// requested interface of it.
#pragma once

#include <atomic>
#include <mutex>

#include "zun/rtl/object.h"
#include "zun/rtl/spin_lock.h"

namespace zun {

template <class T>
class StaticFactory final : public IObjectFactory {
 public:
  // One factory per class; the same pointer every time.
  static IObjectFactory* Get() noexcept {
    SpinLockGuard guard(lock_);
    if (!constructed_.load(std::memory_order_relaxed)) {
      constructed_.store(true, std::memory_order_relaxed);
      if constexpr (requires { T::FactorySetUp(); }) T::FactorySetUp();
      if constexpr (requires { T::FactoryTearDown(); }) {
        // A static's destructor is registered for the image that holds it,
        // so it runs when the module unloads. (std::atexit in a shared
        // object may bind to a sanitizer's process-wide one, which would
        // call into the module after it is gone.)
        struct TearDown {
          ~TearDown() { T::FactoryTearDown(); }
        };
        static TearDown tear_down;
        (void)tear_down;
      }
    }
    return &instance_;
  }

  std::uint32_t AddRef() noexcept override { return 0; }
  std::uint32_t Release() noexcept override { return 0; }

  result_t QueryInterface(iid_t iid, void** out) noexcept override {
    if (!out) return results::kInvalidArgument;
    if (iid == IObject::kIid || iid == IObjectFactory::kIid) {
      *out = static_cast<IObjectFactory*>(this);
      return results::kOk;
    }
    *out = nullptr;
    return results::kNoInterface;
  }

  result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept override {
    if constexpr (requires { T::CreateInstance(locator, iid, out); })
      return T::CreateInstance(locator, iid, out);  // a class with its own creation road
    else
      return zun::CreateInstance<T>(locator, iid, out);
  }

 private:
  constexpr StaticFactory() noexcept = default;

  static constinit SpinLock lock_;
  static constinit std::atomic<bool> constructed_;
  static constinit StaticFactory instance_;
};

template <class T>
constinit SpinLock StaticFactory<T>::lock_{};
template <class T>
constinit std::atomic<bool> StaticFactory<T>::constructed_{false};
template <class T>
constinit StaticFactory<T> StaticFactory<T>::instance_{};

// The getter of a component: 0 and the factory (with AddRef) of whichever of
// Classes has `class_id` as its kClassId, 0x80000043 and null for any other
// id, 0x80000046 for a null output.
template <class... Classes>
result_t GetFactoryOf(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  *factory = nullptr;
  (void)((class_id == Classes::kClassId && (*factory = StaticFactory<Classes>::Get(), true)) ||
         ...);
  if (!*factory) return results::kNotImplemented;
  (*factory)->AddRef();
  return results::kOk;
}

// The getter of a component that serves one class.
template <class T>
result_t GetOnlyFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<T>(class_id, factory);
}

}  // namespace zun
