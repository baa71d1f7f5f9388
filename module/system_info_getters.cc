// Getters of the system information components.
#include "module/component_getters.h"
#include "system_info/hardware_info/hardware_info.h"
#include "system_info/memory_monitor/memory_monitor_getter.h"
#include "system_info/performance_manager/performance_manager_getter.h"
#include "system_info/profile_enumerator/profile_enumerator.h"

namespace zun::module {

// The locator, the id and the out pointer go through unchanged, so the result code and whatever
// lands in factory are those of the system_info getter.
result_t GetObjectFactory_MemoryMonitor(IServiceLocator* locator, clsid_t class_id,
                                        IObjectFactory** factory) {
  return system_info::GetMemoryMonitorFactory(locator, class_id, factory);
}

// No id is compared here: GetPerformanceManagerFactory sees whatever id the caller passed and
// decides alone whether it serves it.
result_t zunGetObjectFactory_PerformanceManager(IServiceLocator* locator, clsid_t class_id,
                                                IObjectFactory** factory) {
  return system_info::GetPerformanceManagerFactory(locator, class_id, factory);
}

result_t zunGetObjectFactory_HardwareInfo(IServiceLocator* locator, clsid_t class_id,
                                          IObjectFactory** factory) {
  return system_info::GetHardwareInfoFactory(locator, class_id, factory);
}

// The principals (0xf294e839) and the profile enumerator (0xf897565b).
result_t ProfileEnumeratorModule::GetObjectFactory(IServiceLocator* locator, clsid_t class_id,
                                                   IObjectFactory** factory) {
  // Both ids go into this one call, so GetPrincipalsFactory has to tell them apart; the locator is
  // passed along too.
  return system_info::GetPrincipalsFactory(locator, class_id, factory);
}

}  // namespace zun::module
