// RemoteStub<Derived>: the object frame of a stub. Derived supplies
// Invoke(method id, request, size, reply, connection).
//
// A stub is made from the locator's allocator with one reference and a
// reference on its target. Stubs do not count among the module's live
// objects: the host's object table keeps them for the other side.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/check/internal_check.h"
#include "remoting/source/core/stub_base.h"

namespace zun::remoting {

template <class Derived>
class RemoteStub : public IStub {
 public:
  std::uint32_t AddRef() noexcept final {
    const std::int32_t now = count_.fetch_add(1, std::memory_order_relaxed) + 1;
    // From 0: the stub was being destroyed.
    if (now == 1) ZUN_INTERNAL_CHECK_FAILED();
    return static_cast<std::uint32_t>(now);
  }

  std::uint32_t Release() noexcept final {
    const std::int32_t now = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now < 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      return static_cast<std::uint32_t>(-1);
    }
    if (now == 0) Destroy(static_cast<Derived*>(this));
    return static_cast<std::uint32_t>(now);
  }

  result_t QueryInterface(iid_t iid, void** out) noexcept final {
    if (!out) return results::kInvalidArgument;
    if (iid == IObject::kIid || iid == IStub::kIid) {
      *out = static_cast<IStub*>(this);
      AddRef();
      return results::kOk;
    }
    *out = nullptr;
    return results::kNoInterface;
  }

  result_t Reserved() noexcept final { return results::kOk; }

  // The creation function of the interface's PSInterfaceEntry.
  static result_t Create(const StubCreationContext& context, IStub** out) noexcept {
    if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
    *out = nullptr;
    if (!ZUN_INTERNAL_CHECK(context.allocator != nullptr)) return results::kInvalidArgument;
    void* memory = context.allocator->Alloc(sizeof(Derived));
    if (!memory) return results::kOutOfMemory;
    *out = new (memory) Derived(context);
    return results::kOk;
  }

  StubBase& stub_base() noexcept { return base_; }

 protected:
  explicit RemoteStub(const StubCreationContext& context) noexcept : base_(context) {}
  ~RemoteStub() = default;
  RemoteStub(const RemoteStub&) = delete;
  RemoteStub& operator=(const RemoteStub&) = delete;

  StubBase base_;

 private:
  static void Destroy(Derived* stub) noexcept {
    InterfacePtr<IAllocator> allocator(stub->base_.allocator());
    stub->~Derived();
    allocator->Free(stub);
  }

  std::atomic<std::int32_t> count_{1};
};

}  // namespace zun::remoting
