/*
 * Maps the two timer class ids to static factories that build the same Timer type and differ in
 * the PoolSource handed to its constructor.
 */
#include "zun/source/system/timer/timer_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/timer/timer.h"

namespace zun::services {
namespace {

// One static factory per class id; both build the same Timer.
template <clsid_t kId, Timer::PoolSource kSource>
struct TimerClass {
  static constexpr clsid_t kClassId = kId;
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept {
    // The pool choice is fixed at compile time, so a client selects it through the class id alone.
    return zun::CreateInstance<Timer>(locator, iid, out, kSource);
  }
};

}  // namespace

result_t GetTimerFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<TimerClass<class_ids::kTimer, Timer::PoolSource::kOwn>,
                      TimerClass<class_ids::kTimerOnServicePool, Timer::PoolSource::kLocator>>(
      class_id, factory);
}

}  // namespace zun::services
