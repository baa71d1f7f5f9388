// The memory monitor (class 0x13950c5e): watches the working set of its own
// process on a periodic timer and keeps it small while the process is idle.
//
// It learns a base working-set size, keeps an adaptive limit derived from it,
// and when the working set stays over the limit while the process is idle (or
// after a long idle period) it asks the memory cache to shrink and empties
// the working set. Its services come through the service locator: the timer
// (0xccd50778), the memory cache manager (0xa574505f, optional) and the
// host's system uptime service (0x55398936, optional).
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/system_info/memory_monitor_settings.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kMemoryMonitor = 0x13950c5e;
}

struct IMemoryMonitor : IObject {
  static constexpr iid_t kIid = 0xab2fc8b9;
  // true starts sampling (0, or the timer's failure), false stops it.
  virtual result_t SetEnabled(bool enabled) = 0;
  virtual result_t IsEnabled(bool* enabled) = 0;
  // The working set of the process now, in bytes; 0x8000004b when it cannot
  // be read.
  virtual result_t GetWorkingSetSize(std::uint64_t* size) = 0;
  // Shrinks the memory cache (when the locator has one) and empties the
  // working set.
  virtual result_t TrimWorkingSet() = 0;
  // Writes the system's modified pages out: 0, 0x8000004c without the
  // system call, 0x8000004b when it fails.
  virtual result_t FlushModifiedPages() = 0;

 protected:
  ~IMemoryMonitor() = default;
};

// Settings with 0x80000046 for a null pointer. A changed sampling period
// restarts a running timer.
struct IMemoryMonitorSettingsWriter : IObject {
  static constexpr iid_t kIid = 0x340b9963;
  virtual result_t SetSettings(const MemoryMonitorSettings* settings) = 0;

 protected:
  ~IMemoryMonitorSettingsWriter() = default;
};

struct IMemoryMonitorSettings : IMemoryMonitorSettingsWriter {
  static constexpr iid_t kIid = 0x0f358cf3;
  using ParentInterface = IMemoryMonitorSettingsWriter;
  virtual result_t GetSettings(MemoryMonitorSettings* settings) = 0;

 protected:
  ~IMemoryMonitorSettings() = default;
};

// The host's service of how long the system has run. Both times are 64-bit
// counts of 100-nanosecond units; the time since the last resume is 0 when
// the system never slept.
struct ISystemUptime : IObject {
  static constexpr iid_t kIid = 0x55398936;
  virtual result_t GetTimeSinceStart(std::uint64_t* time) = 0;
  virtual result_t GetTimeSinceResume(std::uint64_t* time) = 0;

 protected:
  ~ISystemUptime() = default;
};

}  // namespace zun
