/*
 * Packs a thread's scheduling policy and its level within that policy into one number, and unpacks
 * such a number to apply it. Both functions first resolve the handle to a thread id, asking for
 * the access right they need, and then address the scheduler by that id.
 */
#include "platform/thread_priority/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

constexpr std::int32_t kPolicyUnit = 256;

bool IsNicePolicy(int policy) { return policy == SCHED_OTHER || policy == SCHED_BATCH; }
bool IsRealTimePolicy(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

}  // namespace

std::int32_t GetThreadPriority(ThreadHandle handle) noexcept {
  std::uint32_t tid = 0;
  if (!ResolveThread(handle, kThreadQueryInformation, &tid)) return kThreadPriorityErrorReturn;
  const int policy = ::sched_getscheduler(static_cast<pid_t>(tid));
  if (policy < 0) {
    SetLastErrorFromErrno(errno);
    return kThreadPriorityErrorReturn;
  }
  // The kernel may report the reset-on-fork flag or'ed into the policy; left in, it would defeat
  // the comparisons below.
  const int base_policy = policy & ~SCHED_RESET_ON_FORK;
  if (base_policy == SCHED_IDLE) return kThreadPriorityIdle;
  if (IsRealTimePolicy(base_policy)) {
    sched_param param{};
    if (::sched_getparam(static_cast<pid_t>(tid), &param) != 0) {
      SetLastErrorFromErrno(errno);
      return kThreadPriorityErrorReturn;
    }
    return base_policy * kPolicyUnit + param.sched_priority;
  }
  // -1 is also a valid nice value, so errno, cleared beforehand, tells it from a failure.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) {
    SetLastErrorFromErrno(errno);
    return kThreadPriorityErrorReturn;
  }
  // Nice -20..19 becomes 0..39: SCHED_BATCH at nice 5 gives 3 * 256 + 25 = 793.
  return base_policy * kPolicyUnit + nice + 20;
}

bool SetThreadPriority(ThreadHandle handle, std::int32_t priority) noexcept {
  std::uint32_t tid = 0;
  if (!ResolveThread(handle, kThreadSetInformation, &tid)) return false;
  const auto pid = static_cast<pid_t>(tid);
  sched_param param{};
  if (priority == kThreadPriorityIdle) {
    if (::sched_setscheduler(pid, SCHED_IDLE, &param) != 0)
      return FailWith(Win32ErrorFromErrno(errno));
    return true;
  }
  // Tested after the idle value, which is itself negative.
  if (priority < 0) return FailWith(kErrorInvalidParameter);
  const int policy = priority / kPolicyUnit;
  const int level = priority % kPolicyUnit;
  if (IsRealTimePolicy(policy)) {
    param.sched_priority = level;
    if (::sched_setscheduler(pid, policy, &param) != 0)
      return FailWith(Win32ErrorFromErrno(errno));
    return true;
  }
  // 793 splits into policy 3 and level 25, hence nice 5. kThreadPriorityErrorReturn is refused
  // here, since its quotient 8388607 names no policy.
  if (!IsNicePolicy(policy) || level > 39) return FailWith(kErrorInvalidParameter);
  // The nice value first: leaving SCHED_IDLE checks it against RLIMIT_NICE.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), level - 20) != 0)
    return FailWith(Win32ErrorFromErrno(errno));
  // param is still zero, the only static priority Linux accepts for these policies.
  if (::sched_setscheduler(pid, policy, &param) != 0) return FailWith(Win32ErrorFromErrno(errno));
  return true;
}

}  // namespace zun::platform
