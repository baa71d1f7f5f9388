/*
 * Binds the monitor's system calls to the real process: the process query is looked up by name in
 * ntdll.dll at run time, the others are platform wrappers.
 */
#include "system_info/memory_monitor/monitor_system.h"

#include "platform/system_info/system_info.h"
#include "platform/time/tick_count.h"
#include "platform/working_set/working_set.h"

namespace zun::system_info {

MonitorSystem MonitorSystem::Native() noexcept {
  MonitorSystem system;
  system.query_process = reinterpret_cast<platform::NtQueryInformationProcessFunction>(
      platform::GetNativeProcAddress(platform::GetNativeModule(u"ntdll.dll"),
                                     "NtQueryInformationProcess"));
  system.tick_count = &platform::GetTickCount64;
  system.processor_count = &platform::GetNumberOfProcessors;
  // The lambda captures nothing, so it converts to the plain function pointer the field holds.
  system.empty_working_set = [] {
    return platform::SetProcessWorkingSetSize(platform::kEmptyWorkingSet,
                                              platform::kEmptyWorkingSet);
  };
  return system;
}

}  // namespace zun::system_info
