#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "platform/errors/last_error.h"
#include "platform/native_api/native_api.h"
#include "platform/thread/thread_id.h"
#include "platform/thread_priority/thread_handle.h"
#include "platform/thread_priority/thread_priority.h"

namespace zun::platform {
namespace {

constexpr std::uint32_t kAllRights = kThreadSetInformation | kThreadQueryInformation;

TEST(ThreadPriority, ReadsBackWhatItSetsAndRestoresTheNiceValue) {
  std::thread([] {
    ASSERT_EQ(::setpriority(PRIO_PROCESS, GetCurrentThreadId(), 3), 0);
    ThreadHandle self = OpenThread(kAllRights, false, GetCurrentThreadId());
    ASSERT_NE(self, nullptr);
    const std::int32_t saved = GetThreadPriority(self);
    EXPECT_EQ(saved, SCHED_OTHER * 256 + 3 + 20);
    ASSERT_TRUE(SetThreadPriority(self, kThreadPriorityIdle));
    EXPECT_EQ(::sched_getscheduler(0), SCHED_IDLE);
    EXPECT_EQ(GetThreadPriority(self), kThreadPriorityIdle);
    if (SetThreadPriority(self, saved)) {
      EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
      EXPECT_EQ(::getpriority(PRIO_PROCESS, GetCurrentThreadId()), 3);
    } else {
      EXPECT_EQ(GetLastError(), 5u) << "only a refusal of the system may fail the restore";
    }
    EXPECT_FALSE(SetThreadPriority(self, 7 * 256));
    EXPECT_EQ(GetLastError(), 87u);
    CloseThreadHandle(self);
  }).join();
}

TEST(ThreadPriority, AHandleNeedsItsRights) {
  ThreadHandle query_only = OpenThread(kThreadQueryInformation, false, GetCurrentThreadId());
  ASSERT_NE(query_only, nullptr);
  EXPECT_NE(GetThreadPriority(query_only), kThreadPriorityErrorReturn);
  EXPECT_FALSE(SetThreadPriority(query_only, kThreadPriorityIdle));
  EXPECT_EQ(GetLastError(), 5u);
  CloseThreadHandle(query_only);
  EXPECT_EQ(OpenThread(kAllRights, false, 0), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(CloseThreadHandle(nullptr));
  EXPECT_EQ(GetLastError(), 6u);
}

// A thread id given to another thread after the first one ended: the handle
// of the first one changes nothing.
TEST(ThreadPriority, AReusedThreadIdIsLeftAlone) {
  std::atomic<std::uint32_t> tid{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    tid = GetCurrentThreadId();
    while (!done.load()) std::this_thread::yield();
  });
  while (tid.load() == 0) std::this_thread::yield();
  ThreadHandle stale = OpenThreadAsOf(kAllRights, tid.load(), 1);
  ASSERT_NE(stale, nullptr);
  EXPECT_FALSE(SetThreadPriority(stale, kThreadPriorityIdle));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(GetThreadPriority(stale), kThreadPriorityErrorReturn);
  const std::uint32_t very_low = 0;
  EXPECT_EQ(NtSetInformationThread(stale, kThreadIoPriority, &very_low, sizeof very_low),
            nt_status::kInvalidCid);
  EXPECT_NE(::sched_getscheduler(static_cast<pid_t>(tid.load())), SCHED_IDLE);
  CloseThreadHandle(stale);
  done = true;
  other.join();
}

TEST(NativeApi, FindsItsCallsUnderBothNamesOnlyInTheNativeLibrary) {
  EXPECT_EQ(GetNativeModule(u"kernel32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), 126u);
  NativeModule ntdll = GetNativeModule(u"NTDLL.DLL");
  ASSERT_NE(ntdll, nullptr);
  EXPECT_EQ(GetNativeProcAddress(ntdll, "NtQueryInformationProcess"),
            GetNativeProcAddress(ntdll, "ZwQueryInformationProcess"));
  EXPECT_NE(GetNativeProcAddress(ntdll, "RtlNtStatusToDosError"), nullptr);
  EXPECT_EQ(GetNativeProcAddress(ntdll, "NtCreateFile"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);
  EXPECT_EQ(GetNativeProcAddress(nullptr, "NtSetInformationThread"), nullptr);
  EXPECT_FALSE(SetNativeFunctionHidden("ZwSetInformationThread", true));
  EXPECT_EQ(GetNativeProcAddress(ntdll, "NtSetInformationThread"), nullptr);
  EXPECT_TRUE(SetNativeFunctionHidden("NtSetInformationThread", false));
  EXPECT_NE(GetNativeProcAddress(ntdll, "ZwSetInformationThread"), nullptr);
}

TEST(NativeApi, ProcessRecordsCheckTheirClassLengthAndProcess) {
  VmCounters counters{};
  EXPECT_EQ(NtQueryInformationProcess(GetCurrentProcess(), kProcessVmCounters, &counters,
                                      sizeof counters, nullptr),
            nt_status::kSuccess);
  EXPECT_GT(counters.working_set_size, 0u);
  EXPECT_GE(counters.peak_working_set_size, counters.working_set_size);
  KernelUserTimes times{};
  std::uint32_t length = 0;
  EXPECT_EQ(NtQueryInformationProcess(GetCurrentProcess(), kProcessTimes, &times, sizeof times,
                                      &length),
            nt_status::kSuccess);
  EXPECT_EQ(length, sizeof times);
  EXPECT_EQ(NtQueryInformationProcess(GetCurrentProcess(), kProcessTimes, &times, 8, nullptr),
            nt_status::kInfoLengthMismatch);
  EXPECT_EQ(NtQueryInformationProcess(reinterpret_cast<ProcessHandle>(4), kProcessTimes, &times,
                                      sizeof times, nullptr),
            nt_status::kInvalidHandle);
  EXPECT_EQ(NtQueryInformationProcess(GetCurrentProcess(), 5, &times, sizeof times, nullptr),
            nt_status::kInvalidInfoClass);
  const std::uint32_t too_high = 5;
  EXPECT_EQ(NtSetInformationProcess(GetCurrentProcess(), kProcessIoPriority, &too_high, 4),
            nt_status::kInvalidParameter);
  std::uint32_t command = 2;
  EXPECT_EQ(NtSetSystemInformation(kSystemMemoryListInformation, &command, 4),
            nt_status::kInvalidParameter);
  command = kMemoryFlushModifiedList;
  EXPECT_EQ(NtSetSystemInformation(kSystemMemoryListInformation, &command, 4), nt_status::kSuccess);
  EXPECT_EQ(RtlNtStatusToDosError(nt_status::kAccessDenied), 5u);
  EXPECT_EQ(RtlNtStatusToDosError(0xC0001234), 317u);
}

}  // namespace
}  // namespace zun::platform
