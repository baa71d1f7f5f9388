// The module's only exported symbols.
#include "module/dispatch.h"
#include "zun/module.h"
#include "zun/rtl/live_objects.h"

#define ZUN_EXPORT __attribute__((visibility("default")))

extern "C" ZUN_EXPORT zun::result_t zunGetObjectFactory(zun::IServiceLocator* locator,
                                                        zun::clsid_t class_id,
                                                        zun::IObjectFactory** factory) {
  return zun::module::Dispatch(locator, class_id, factory);
}

extern "C" ZUN_EXPORT zun::result_t zunCanUnloadModule() {
  return zun::LiveObjects::Count() == 0 ? zun::results::kOk : zun::results::kFalse;
}
