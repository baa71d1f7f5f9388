#include "remoting/source/host_objects/host_root.h"

#include <atomic>

#include "platform/check/internal_check.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::remoting {
namespace {

// Acquire/release: the root object's state, set up by the host before the
// provider handed it out, is visible to every thread that sees the pointer.
constinit std::atomic<host::HostRoot*> g_root{nullptr};

}  // namespace

host::HostRoot* HostRootObject() noexcept { return g_root.load(std::memory_order_acquire); }

result_t FetchHostRoot(IServiceLocator* locator) noexcept {
  if (g_root.load(std::memory_order_acquire)) return results::kOk;
  if (!locator) return results::kInvalidArgument;
  InterfacePtr<host::IHostRootProvider> provider;
  if (result_t r = locator->GetInterface(host::IHostRootProvider::kIid, 0, provider.OutVoid());
      Failed(r))
    return r;
  if (!ZUN_INTERNAL_CHECK(provider != nullptr)) return results::kUnexpected;
  host::HostRoot* root = nullptr;
  if (result_t r = provider->GetRoot(&root); Failed(r)) return r;
  host::HostRoot* expected = nullptr;
  if (root) g_root.compare_exchange_strong(expected, root, std::memory_order_acq_rel);
  return results::kOk;
}

void ForgetHostRootForTesting() noexcept { g_root.store(nullptr, std::memory_order_release); }

}  // namespace zun::remoting
