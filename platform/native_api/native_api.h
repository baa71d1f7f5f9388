// The native system calls that components find by name in the system's
// native library ("ntdll.dll"): process and thread information, the memory
// lists of the system, and the translation of their status codes.
//
// Calls answer an NT status: 0 is success, 0xC....... a failure (nt_status).
// A failing Linux call gives the status of its errno: EPERM and EACCES
// kAccessDenied, ESRCH kInvalidCid, EINVAL kInvalidParameter, ENOMEM
// kNoMemory, anything else kUnsuccessful.
#pragma once

#include <cstdint>

#include "platform/thread_priority/thread_handle.h"

namespace zun::platform {

using NtStatus = std::uint32_t;

namespace nt_status {
inline constexpr NtStatus kSuccess = 0;
inline constexpr NtStatus kUnsuccessful = 0xC0000001;
inline constexpr NtStatus kInvalidInfoClass = 0xC0000003;
inline constexpr NtStatus kInfoLengthMismatch = 0xC0000004;
inline constexpr NtStatus kInvalidHandle = 0xC0000008;
inline constexpr NtStatus kInvalidCid = 0xC000000B;
inline constexpr NtStatus kInvalidParameter = 0xC000000D;
inline constexpr NtStatus kNoMemory = 0xC0000017;
inline constexpr NtStatus kAccessDenied = 0xC0000022;
inline constexpr NtStatus kPrivilegeNotHeld = 0xC0000061;
}  // namespace nt_status

// The handle of the calling process (GetCurrentProcess): the only process
// the calls serve.
using ProcessHandle = void*;
inline ProcessHandle GetCurrentProcess() noexcept { return reinterpret_cast<ProcessHandle>(-1); }

// ---- Process information ----

// Class 3: memory counters, in bytes. Working set and virtual size from
// /proc/self/statm, the peak working set from getrusage, the page file usage
// is the private data; the pool quotas are 0.
inline constexpr std::uint32_t kProcessVmCounters = 3;
struct VmCounters {
  std::uint64_t peak_virtual_size;
  std::uint64_t virtual_size;
  std::uint32_t page_fault_count;
  std::uint64_t peak_working_set_size;
  std::uint64_t working_set_size;
  std::uint64_t quota_peak_paged_pool_usage;
  std::uint64_t quota_paged_pool_usage;
  std::uint64_t quota_peak_non_paged_pool_usage;
  std::uint64_t quota_non_paged_pool_usage;
  std::uint64_t pagefile_usage;
  std::uint64_t peak_pagefile_usage;
};

// Class 4: times in 100-nanosecond units. Kernel and user times from
// getrusage(RUSAGE_SELF); creation and exit times are 0.
inline constexpr std::uint32_t kProcessTimes = 4;
struct KernelUserTimes {
  std::int64_t create_time;
  std::int64_t exit_time;
  std::int64_t kernel_time;
  std::int64_t user_time;
};

// Class 33 (process) and 22 (thread): the IO priority hint, a 32-bit value.
//   0 very low  idle class
//   1 low       best effort 7
//   2 normal    best effort 4
//   3 high      best effort 0
//   4 critical  real time 4 (needs CAP_SYS_ADMIN)
// Reading maps back: idle 0, best effort 5..7 low, 1..4 normal, 0 high, real
// time critical; a thread without a class of its own has the best-effort
// level of its nice value. A process reads as its main thread; setting it
// sets every thread of the process. A hint above 4 is kInvalidParameter.
inline constexpr std::uint32_t kProcessIoPriority = 33;
inline constexpr std::uint32_t kThreadIoPriority = 22;

// The record of `info_class` into `info` of `length` bytes (which must be
// the record's size: kInfoLengthMismatch), its size into `*return_length`
// when not null. kInvalidHandle for another process, kInvalidInfoClass for
// a class not listed above.
NtStatus NtQueryInformationProcess(ProcessHandle process, std::uint32_t info_class, void* info,
                                   std::uint32_t length, std::uint32_t* return_length) noexcept;
// Only class 33.
NtStatus NtSetInformationProcess(ProcessHandle process, std::uint32_t info_class,
                                 const void* info, std::uint32_t length) noexcept;

// ---- Thread information (class 22 only) ----

// Needs the handle's query right; a gone thread is kInvalidCid, a missing
// right kAccessDenied.
NtStatus NtQueryInformationThread(ThreadHandle thread, std::uint32_t info_class, void* info,
                                  std::uint32_t length, std::uint32_t* return_length) noexcept;
// Needs the handle's set right.
NtStatus NtSetInformationThread(ThreadHandle thread, std::uint32_t info_class, const void* info,
                                std::uint32_t length) noexcept;

// ---- System information ----

// Class 80 with the 4-byte command 3 flushes the modified pages: sync(2).
// Other commands are kInvalidParameter, other classes kInvalidInfoClass.
inline constexpr std::uint32_t kSystemMemoryListInformation = 80;
inline constexpr std::uint32_t kMemoryFlushModifiedList = 3;
NtStatus NtSetSystemInformation(std::uint32_t info_class, void* info,
                                std::uint32_t length) noexcept;

// The Win32 number of a status (RtlNtStatusToDosError): 0 for success, 5,
// 6, 8, 24, 31, 87 or 1314 for the statuses above, 317 for any other.
std::uint32_t RtlNtStatusToDosError(NtStatus status) noexcept;

// ---- Finding the calls by name ----

using NtQueryInformationProcessFunction = decltype(&NtQueryInformationProcess);
using NtSetInformationProcessFunction = decltype(&NtSetInformationProcess);
using NtQueryInformationThreadFunction = decltype(&NtQueryInformationThread);
using NtSetInformationThreadFunction = decltype(&NtSetInformationThread);
using NtSetSystemInformationFunction = decltype(&NtSetSystemInformation);
using RtlNtStatusToDosErrorFunction = decltype(&RtlNtStatusToDosError);

// The native library when `module_name` is "ntdll.dll" (in any case): it is
// part of every process, so it is never loaded or counted. Otherwise null
// with the last error 126.
using NativeModule = const void*;
NativeModule GetNativeModule(const char16_t* module_name) noexcept;

// The call of that name, also under its "Zw" alias of an "Nt" name
// (NtQueryInformationProcess, ZwQueryInformationProcess, ..., and
// RtlNtStatusToDosError), cast by the caller to its function type above.
// Null with the last error 127 for another name, a hidden one or a null
// module.
void* GetNativeProcAddress(NativeModule module, const char* name) noexcept;

// Hides (true) or shows the call `name` (either of its names) from
// GetNativeProcAddress for the whole process; answers the previous setting.
// For tests of a library that lacks a call.
bool SetNativeFunctionHidden(const char* name, bool hidden) noexcept;

}  // namespace zun::platform
