// The settings of the memory monitor (class 0x13950c5e): four durations in
// milliseconds. A default record holds zeros; the values the monitor starts
// from are the monitor's to set. The descriptor is registered by the module
// metainfo table (class 0xb25dc118).
#pragma once

#include <cstdint>

#include "zun/serialization/describe.h"

namespace zun {

struct MemoryMonitorSettings {
  std::uint32_t samplingPeriod = 0;
  std::uint32_t trimmingDelay = 0;
  std::uint32_t initialTrimmingDelay = 0;
  std::uint32_t idleTrimmingTimeout = 0;
};
static_assert(sizeof(MemoryMonitorSettings) == 16);

ZUN_DECLARE_SERIALIZABLE(MemoryMonitorSettings, 0x79461ffc)

}  // namespace zun
