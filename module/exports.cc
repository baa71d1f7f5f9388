// The module's only exported symbols.
#include "module/dispatch.h"
#include "platform/thread/thread.h"
#include "zun/module.h"
#include "zun/rtl/live_objects.h"

#define ZUN_EXPORT __attribute__((visibility("default")))

extern "C" ZUN_EXPORT zun::result_t zunGetObjectFactory(zun::IServiceLocator* locator,
                                                        zun::clsid_t class_id,
                                                        zun::IObjectFactory** factory) {
  return zun::module::Dispatch(locator, class_id, factory);
}

extern "C" ZUN_EXPORT zun::result_t zunCanUnloadModule() {
  // A thread of the module may still run the module's code after the last
  // object has gone (the one that released it, say): it counts until another
  // thread has joined it.
  const bool idle =
      zun::LiveObjects::Count() == 0 && zun::platform::Thread::JoinReleased() == 0;
  return idle ? zun::results::kOk : zun::results::kFalse;
}
