#include "host/remote/scheduler_provider.h"

#include <mutex>
#include <new>
#include <utility>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/system/scheduler.h"
#include "zun/system/shutdown.h"

namespace zunhost::remote {

namespace results = zun::results;
using zun::iid_t;
using zun::InterfacePtr;
using zun::IScheduler;
using zun::result_t;

namespace {

class SchedulerProvider final
    : public zun::HeapObject<SchedulerProvider, zun::IServiceLocator, zun::IShutdown> {
 public:
  SchedulerProvider(zun::IServiceLocator* root, zun::IObjectFactory* factory) noexcept
      : root_(root), factory_(factory) {}

  result_t GetInterface(iid_t iid, std::uint32_t, void** out) noexcept override {
    if (!out) return results::kInvalidArgument;
    *out = nullptr;
    // Only the scheduler's id takes the lock: making the scheduler asks the
    // root for its services, and the root may ask this locator among others.
    if (iid != IScheduler::kIid) return results::kNoInterface;
    std::lock_guard guard(lock_);
    if (shut_down_) return results::kInvalidState;
    if (!scheduler_) {
      InterfacePtr<IScheduler> made;
      if (result_t r = factory_->CreateInstance(root_, IScheduler::kIid, made.OutVoid());
          zun::Failed(r))
        return r;
      if (!made) return results::kNoInterface;
      scheduler_ = std::move(made);
    }
    scheduler_->AddRef();
    *out = scheduler_.get();
    return results::kOk;
  }

  result_t Shutdown() noexcept override {
    InterfacePtr<IScheduler> scheduler;
    {
      std::lock_guard guard(lock_);
      if (shut_down_) return results::kOk;
      shut_down_ = true;
      scheduler = std::move(scheduler_);
    }
    // Outside the lock: the scheduler's shutdown waits for a running
    // delivery, whose receiver may ask this locator for the scheduler.
    InterfacePtr<zun::IShutdown> stop;
    if (zun::Succeeded(scheduler.As(stop))) stop->Shutdown();
    return results::kOk;
  }

 private:
  friend class zun::Object<SchedulerProvider, zun::IServiceLocator, zun::IShutdown>;
  ~SchedulerProvider() { Shutdown(); }

  zun::IServiceLocator* const root_;  // not held: the root holds this
  const InterfacePtr<zun::IObjectFactory> factory_;
  std::mutex lock_;
  bool shut_down_ = false;
  InterfacePtr<IScheduler> scheduler_;
};

}  // namespace

result_t CreateSchedulerProvider(zun::IServiceLocator* root, zun::IObjectFactory* scheduler_factory,
                                 zun::IServiceLocator** provider) noexcept {
  if (!provider) return results::kInvalidArgument;
  *provider = nullptr;
  if (!root || !scheduler_factory) return results::kInvalidArgument;
  auto* made = new (std::nothrow) SchedulerProvider(root, scheduler_factory);
  if (!made) return results::kOutOfMemory;
  *provider = made;
  return results::kOk;
}

}  // namespace zunhost::remote
