// What the system's own tools say of a thread's priorities, and whether this
// process may raise a thread's priority again.
#pragma once

#include <cstdint>
#include <string>

namespace zun::system_info::testing {

// The policy `chrt -p` shows ("SCHED_IDLE", "SCHED_OTHER", ...), empty when
// it shows none.
std::string SchedulingPolicy(std::uint32_t thread_id);

// The first line of `ionice -p` ("idle", "best-effort: prio 4", ...).
std::string IoClass(std::uint32_t thread_id);

// CAP_SYS_NICE, or an RLIMIT_NICE of 20 or more: a thread may leave SCHED_IDLE.
bool MayLeaveIdlePriority();

}  // namespace zun::system_info::testing
