// RemoteProxy<Derived, I>: the object frame of a proxy of interface I.
//
// A proxy is made by its interface's creation function (Create below) from
// the locator's allocator, with one reference, and counts as a live object of
// the module. When its count reaches 0 it asks its object table whether it
// may go (ReleaseProxy): the table may have handed it out again meanwhile,
// and then keeps it (Release answers 1). QueryInterface is the remote one.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/check/internal_check.h"
#include "remoting/source/core/proxy_calls.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting {

template <class Derived, class I>
class RemoteProxy : public I {
 public:
  std::uint32_t AddRef() noexcept final {
    // Relaxed: a count taken on a live proxy orders nothing; a proxy at 0
    // that the table hands out again is ordered by the table's own lock.
    return static_cast<std::uint32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }

  std::uint32_t Release() noexcept final {
    const std::int32_t now = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now < 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      return static_cast<std::uint32_t>(now);
    }
    if (now > 0) return static_cast<std::uint32_t>(now);
    if (base_.object_table()->ReleaseProxy(base_.handle(), base_.connection()) != 0) return 1;
    Destroy(static_cast<Derived*>(this));
    return 0;
  }

  result_t QueryInterface(iid_t iid, void** out) noexcept override {
    return InternalQueryInterface(base_, iid, out);
  }

  // The creation function of the interface's PSInterfaceEntry.
  static result_t Create(const ProxyCreationContext& context, void** out) noexcept {
    if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
    *out = nullptr;
    if (!ZUN_INTERNAL_CHECK(context.allocator != nullptr)) return results::kInvalidArgument;
    void* memory = context.allocator->Alloc(sizeof(Derived));
    if (!memory) return results::kOutOfMemory;
    Derived* proxy = new (memory) Derived();
    if (result_t r = proxy->base_.Init(context); Failed(r)) {
      // Never handed out: no table knows it, so it goes without ReleaseProxy.
      Destroy(proxy);
      return r;
    }
    *out = static_cast<I*>(proxy);
    return results::kOk;
  }

  ProxyBase& proxy_base() noexcept { return base_; }

 protected:
  RemoteProxy() noexcept { LiveObjects::Increment(); }
  ~RemoteProxy() { LiveObjects::Decrement(); }
  RemoteProxy(const RemoteProxy&) = delete;
  RemoteProxy& operator=(const RemoteProxy&) = delete;

  ProxyBase base_;

 private:
  // The extra reference keeps the allocator alive across the destructor,
  // which drops the proxy's own.
  static void Destroy(Derived* proxy) noexcept {
    InterfacePtr<IAllocator> allocator(proxy->base_.allocator());
    proxy->~Derived();
    allocator->Free(proxy);
  }

  std::atomic<std::int32_t> count_{1};
};

}  // namespace zun::remoting
