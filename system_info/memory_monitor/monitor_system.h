// What the memory monitor asks of the system, as one record of calls so that
// tests can stand in for the process and its clock.
#pragma once

#include <cstdint>

#include "platform/native_api/native_api.h"

namespace zun::system_info {

struct MonitorSystem {
  // The process-information query; null when the native library lacks it.
  platform::NtQueryInformationProcessFunction query_process = nullptr;
  // Milliseconds of the system's tick count.
  std::uint64_t (*tick_count)() = nullptr;
  std::uint32_t (*processor_count)() = nullptr;
  // Empties the working set: false with the last error on failure.
  bool (*empty_working_set)() = nullptr;

  // The real system, the query found by name in the native library.
  static MonitorSystem Native() noexcept;
};

}  // namespace zun::system_info
