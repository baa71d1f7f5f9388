#include "zun/source/system/timer/timer_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/timer/timer.h"

namespace zun::services {
namespace {

// One static factory per class id; both build the same Timer.
template <Timer::PoolSource kSource>
struct TimerClass {
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept {
    return zun::CreateInstance<Timer>(locator, iid, out, kSource);
  }
};

}  // namespace

result_t GetTimerFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case class_ids::kTimer:
      *factory = StaticFactory<TimerClass<Timer::PoolSource::kOwn>>::Get();
      return results::kOk;
    case class_ids::kTimerOnServicePool:
      *factory = StaticFactory<TimerClass<Timer::PoolSource::kLocator>>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::services
