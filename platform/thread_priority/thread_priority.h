// CPU priorities of threads (GetThreadPriority, SetThreadPriority) through
// thread handles (thread_handle.h).
//
// A priority is one number that SetThreadPriority puts back exactly as
// GetThreadPriority read it:
//   kThreadPriorityIdle (-15)   SCHED_IDLE
//   policy * 256 + nice + 20    SCHED_OTHER (0) and SCHED_BATCH (3)
//   policy * 256 + priority     SCHED_FIFO (1) and SCHED_RR (2)
// Setting kThreadPriorityIdle keeps the thread's nice value. Linux lets a
// thread leave SCHED_IDLE (or lower its nice value) only with CAP_SYS_NICE or
// an RLIMIT_NICE that allows the nice value asked for; otherwise the call
// fails with 5.
#pragma once

#include <cstdint>

#include "platform/thread_priority/thread_handle.h"

namespace zun::platform {

inline constexpr std::int32_t kThreadPriorityIdle = -15;
// What GetThreadPriority answers when it fails.
inline constexpr std::int32_t kThreadPriorityErrorReturn = 0x7FFFFFFF;

// Needs kThreadQueryInformation. Failure: kThreadPriorityErrorReturn and the
// last error (see ResolveThread).
std::int32_t GetThreadPriority(ThreadHandle handle) noexcept;

// Needs kThreadSetInformation. False with the last error: as ResolveThread,
// 87 for a number that names no priority, 5 when Linux refuses the change.
bool SetThreadPriority(ThreadHandle handle, std::int32_t priority) noexcept;

}  // namespace zun::platform
