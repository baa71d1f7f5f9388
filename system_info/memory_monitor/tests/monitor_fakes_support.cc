/*
 * Supplies MonitorSystem tables whose functions answer from one shared FakeProcess instead of the
 * operating system. A test changes the fields of Process() and the next call through a table sees
 * them, because the functions keep no copy. Tables from several FakeSystem calls therefore share
 * the same state, which stays until a test sets it back.
 */
#include "system_info/memory_monitor/tests/monitor_fakes.h"

#include <cstring>

namespace zun::system_info::testing {

FakeProcess& Process() {
  static FakeProcess process;
  return process;
}

namespace {

// Answers a class only when the length matches its structure exactly; a wrong length ends in the
// same status as an unknown class.
platform::NtStatus Query(platform::ProcessHandle, std::uint32_t info_class, void* info,
                         std::uint32_t length, std::uint32_t*) noexcept {
  const FakeProcess& p = Process();
  if (p.fail_query) return platform::nt_status::kAccessDenied;
  if (info_class == platform::kProcessTimes && length == sizeof(platform::KernelUserTimes)) {
    platform::KernelUserTimes times{};
    // Times count units of 100 ns, so 5 ms becomes 50000; kernel time stays 0.
    times.user_time = p.cpu_ms * 10000;
    std::memcpy(info, &times, sizeof times);
    return platform::nt_status::kSuccess;
  }
  if (info_class == platform::kProcessVmCounters && length == sizeof(platform::VmCounters)) {
    platform::VmCounters counters{};
    counters.working_set_size = p.working_set;
    std::memcpy(info, &counters, sizeof counters);
    return platform::nt_status::kSuccess;
  }
  return platform::nt_status::kInvalidInfoClass;
}

}  // namespace

MonitorSystem FakeSystem(bool with_query) {
  MonitorSystem system;
  system.query_process = with_query ? &Query : nullptr;
  system.tick_count = [] { return Process().now; };
  system.processor_count = [] { return Process().processors; };
  system.empty_working_set = [] {
    ++Process().empties;
    return true;
  };
  return system;
}

}  // namespace zun::system_info::testing
