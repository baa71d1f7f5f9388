// A service locator for benchmarks that need threads: the test allocator, a
// tracer that filters everything, and a thread manager of its own.
#pragma once

#include <cstdint>

#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"

namespace bench {

class ManagedLocator final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  explicit ManagedLocator(std::uint32_t max_threads) {
    services_.tracer.set_max_level(0);
    zun::CreateObject(this, &manager_);
    const zun::ThreadManagerSettings settings{max_threads, 60000};
    manager_->Init(&settings);
  }
  // Whatever the locator served must be gone before it.
  ~ManagedLocator() { manager_->Release(); }
  ManagedLocator(const ManagedLocator&) = delete;
  ManagedLocator& operator=(const ManagedLocator&) = delete;

  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t param, void** out) override {
    if (iid == zun::IThreadManager::kIid) return manager_->QueryInterface(iid, out);
    return services_.GetInterface(iid, param, out);
  }

 private:
  zun::testing::TestLocator services_;
  zun::services::ThreadManager* manager_ = nullptr;
};

}  // namespace bench
