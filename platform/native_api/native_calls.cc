// The native calls on Linux facilities.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/native_api/native_api.h"

namespace zun::platform {
namespace {

// ioprio values: the class in the top bits, the level below.
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassNone = 0;
constexpr int kIoprioClassRealTime = 1;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioWhoProcess = 1;  // one thread, by its id
// This is the largest index into the kValues table of WriteHint, so the two have to change
// together.
constexpr std::uint32_t kHighestHint = 4;

// Packs both parts into one number: best effort at level 4 is (2 << 13) | 4 = 16388. ReadHint
// undoes this with a shift and a mask.
constexpr int IoprioValue(int io_class, int level) { return (io_class << kIoprioClassShift) | level; }

// Callers pass errno straight after the failing call, before something else can overwrite it.
// ESRCH becomes kInvalidCid, and WriteProcessHint relies on that to tell a thread that has ended
// from a real failure.
NtStatus StatusFromErrno(int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return nt_status::kAccessDenied;
    case ESRCH:
      return nt_status::kInvalidCid;
    case EINVAL:
      return nt_status::kInvalidParameter;
    case ENOMEM:
      return nt_status::kNoMemory;
    default:
      return nt_status::kUnsuccessful;
  }
}

// Translates the error that ResolveThread leaves behind. kErrorInvalidParameter becomes
// kInvalidCid here, and RtlNtStatusToDosError maps that status back to kErrorInvalidParameter.
NtStatus StatusFromWin32(std::uint32_t error) {
  switch (error) {
    case kErrorInvalidHandle:
      return nt_status::kInvalidHandle;
    case kErrorAccessDenied:
      return nt_status::kAccessDenied;
    case kErrorInvalidParameter:
      return nt_status::kInvalidCid;
    default:
      return nt_status::kUnsuccessful;
  }
}

// Compares handle values and does not look up which process a handle refers to.
bool IsCurrentProcess(ProcessHandle process) { return process == GetCurrentProcess(); }

// ---- IO priority hints ----

NtStatus ReadHint(pid_t tid, std::uint32_t* hint) {
  // The C library has no wrapper for this call, so it goes through syscall, which returns -1 and
  // sets errno on failure.
  const long value = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, tid);
  if (value < 0) return StatusFromErrno(errno);
  // Splits the packed value: 16388 gives class 16388 >> 13 = 2 and level 16388 & 8191 = 4.
  const int io_class = static_cast<int>(value) >> kIoprioClassShift;
  int level = static_cast<int>(value) & ((1 << kIoprioClassShift) - 1);
  // Idle and real time map to the two ends of the hint range whatever their level is, so a
  // real-time level other than the 4 that WriteHint uses still reads as hint 4.
  if (io_class == kIoprioClassIdle) {
    *hint = 0;
    return nt_status::kSuccess;
  }
  if (io_class == kIoprioClassRealTime) {
    *hint = 4;
    return nt_status::kSuccess;
  }
  if (io_class == kIoprioClassNone) {
    // The kernel then schedules the thread at the best-effort level of its
    // nice value.
    errno = 0;
    // A nice value of -1 is valid, so errno, cleared just before, is what tells it from a failure.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) return StatusFromErrno(errno);
    // Folds nice -20..19 onto levels 0..7: -20 gives 0 (hint 3), 0 gives 4 (hint 2), 5 gives 5
    // (hint 1).
    level = (nice + 20) / 5;
  }
  *hint = level >= 5 ? 1 : level >= 1 ? 2 : 3;
  return nt_status::kSuccess;
}

NtStatus WriteHint(pid_t tid, std::uint32_t hint) {
  // Indexed by hint. The best-effort levels 7, 4 and 0 fall into the three level bands of ReadHint
  // (5 and up, 1 to 4, 0), so a hint written here reads back as the same number. A changed level
  // has to stay in its band.
  static constexpr int kValues[] = {
      IoprioValue(kIoprioClassIdle, 0),       IoprioValue(kIoprioClassBestEffort, 7),
      IoprioValue(kIoprioClassBestEffort, 4), IoprioValue(kIoprioClassBestEffort, 0),
      IoprioValue(kIoprioClassRealTime, 4),
  };
  if (hint > kHighestHint) return nt_status::kInvalidParameter;
  if (::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, kValues[hint]) != 0)
    return StatusFromErrno(errno);
  return nt_status::kSuccess;
}

// Every thread of the process; a thread that ends meanwhile is passed over.
NtStatus WriteProcessHint(std::uint32_t hint) {
  if (hint > kHighestHint) return nt_status::kInvalidParameter;
  // Linux keeps the IO priority per thread, so a process-wide hint has to be written to the thread
  // ids listed in this directory one by one.
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return StatusFromErrno(errno);
  NtStatus status = nt_status::kSuccess;
  while (const dirent* entry = ::readdir(tasks)) {
    char* end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    // Passes over "." and "..", for which strtol yields 0, and names that are not wholly a number.
    if (tid <= 0 || *end != '\0') continue;
    const NtStatus one = WriteHint(static_cast<pid_t>(tid), hint);
    // A real failure ends the walk, and the threads written before it keep the new hint; nothing
    // is rolled back.
    if (one != nt_status::kSuccess && one != nt_status::kInvalidCid) {
      status = one;
      break;
    }
  }
  ::closedir(tasks);
  return status;
}

// Shared by the process and thread queries. The caller's buffer and return_length are written only
// after the read has succeeded, and memcpy puts no alignment demand on the buffer.
NtStatus ReadHintInto(pid_t tid, void* info, std::uint32_t length,
                      std::uint32_t* return_length) {
  if (length != sizeof(std::uint32_t)) return nt_status::kInfoLengthMismatch;
  std::uint32_t hint = 0;
  if (NtStatus status = ReadHint(tid, &hint); status != nt_status::kSuccess) return status;
  std::memcpy(info, &hint, sizeof hint);
  if (return_length) *return_length = sizeof hint;
  return nt_status::kSuccess;
}

// ---- Memory counters and times ----

NtStatus ReadVmCounters(VmCounters* out) {
  std::FILE* file = std::fopen("/proc/self/statm", "re");
  if (!file) return StatusFromErrno(errno);
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  // The file holds page counts, which are scaled to bytes below. The field count is checked after
  // fclose, so the file is closed on the failure path too.
  const int fields =
      std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib,
                  &data);
  std::fclose(file);
  if (fields != 6) return nt_status::kUnsuccessful;
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return StatusFromErrno(errno);
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  VmCounters counters{};
  counters.virtual_size = size * page;
  // No peak is read for the virtual size or for the pagefile usage, so both of those peaks equal
  // the value at the time of the call.
  counters.peak_virtual_size = counters.virtual_size;
  counters.page_fault_count = static_cast<std::uint32_t>(usage.ru_minflt + usage.ru_majflt);
  counters.working_set_size = resident * page;
  // Linux reports ru_maxrss in kilobytes, not pages: 2048 becomes 2097152 bytes.
  counters.peak_working_set_size = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;
  // The peak and the current size come from different sources read at different moments. Raising
  // the peak keeps it from falling below the current size.
  if (counters.peak_working_set_size < counters.working_set_size)
    counters.peak_working_set_size = counters.working_set_size;
  counters.pagefile_usage = data * page;
  counters.peak_pagefile_usage = counters.pagefile_usage;
  *out = counters;
  return nt_status::kSuccess;
}

// Seconds count 10000000 units and microseconds 10: 1 s and 500000 us give 10000000 + 5000000 =
// 15000000.
std::int64_t HundredNanoseconds(const timeval& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 10000000 + static_cast<std::int64_t>(t.tv_usec) * 10;
}

// The first two fields are reported as 0. The system time goes in before the user time, and both
// cover the whole process, threads included.
NtStatus ReadTimes(KernelUserTimes* out) {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return StatusFromErrno(errno);
  *out = KernelUserTimes{0, 0, HundredNanoseconds(usage.ru_stime),
                         HundredNanoseconds(usage.ru_utime)};
  return nt_status::kSuccess;
}

// Runs a reader on a local record and copies it out only on success, so a failed query leaves info
// and return_length untouched. The length has to match the record exactly; a larger buffer is
// refused as well.
template <class Record, class Reader>
NtStatus ReadRecord(void* info, std::uint32_t length, std::uint32_t* return_length,
                    Reader&& read) {
  if (length != sizeof(Record)) return nt_status::kInfoLengthMismatch;
  Record record{};
  if (NtStatus status = read(&record); status != nt_status::kSuccess) return status;
  std::memcpy(info, &record, sizeof record);
  if (return_length) *return_length = sizeof record;
  return nt_status::kSuccess;
}

}  // namespace

NtStatus NtQueryInformationProcess(ProcessHandle process, std::uint32_t info_class, void* info,
                                   std::uint32_t length, std::uint32_t* return_length) noexcept {
  // The handle is checked first, then the pointer, the class and, inside the helpers, the length.
  // With several wrong arguments the earliest check decides the status.
  if (!IsCurrentProcess(process)) return nt_status::kInvalidHandle;
  if (!info) return nt_status::kInvalidParameter;
  switch (info_class) {
    case kProcessVmCounters:
      return ReadRecord<VmCounters>(info, length, return_length, ReadVmCounters);
    case kProcessTimes:
      return ReadRecord<KernelUserTimes>(info, length, return_length, ReadTimes);
    case kProcessIoPriority:
      // The process id is also the id of the main thread, so this reports that thread's hint,
      // while NtSetInformationProcess writes to the threads of the whole process.
      return ReadHintInto(::getpid(), info, length, return_length);
    default:
      return nt_status::kInvalidInfoClass;
  }
}

NtStatus NtSetInformationProcess(ProcessHandle process, std::uint32_t info_class,
                                 const void* info, std::uint32_t length) noexcept {
  if (!IsCurrentProcess(process)) return nt_status::kInvalidHandle;
  if (info_class != kProcessIoPriority) return nt_status::kInvalidInfoClass;
  if (!info) return nt_status::kInvalidParameter;
  if (length != sizeof(std::uint32_t)) return nt_status::kInfoLengthMismatch;
  std::uint32_t hint = 0;
  std::memcpy(&hint, info, sizeof hint);
  return WriteProcessHint(hint);
}

NtStatus NtQueryInformationThread(ThreadHandle thread, std::uint32_t info_class, void* info,
                                  std::uint32_t length, std::uint32_t* return_length) noexcept {
  if (info_class != kThreadIoPriority) return nt_status::kInvalidInfoClass;
  if (!info) return nt_status::kInvalidParameter;
  std::uint32_t tid = 0;
  // ResolveThread gives its reason through the last error, which is therefore read at once.
  if (!ResolveThread(thread, kThreadQueryInformation, &tid))
    return StatusFromWin32(GetLastError());
  return ReadHintInto(static_cast<pid_t>(tid), info, length, return_length);
}

NtStatus NtSetInformationThread(ThreadHandle thread, std::uint32_t info_class, const void* info,
                                std::uint32_t length) noexcept {
  if (info_class != kThreadIoPriority) return nt_status::kInvalidInfoClass;
  if (!info) return nt_status::kInvalidParameter;
  // Here the length is checked before the handle is resolved; in the query it is checked
  // afterwards, in ReadHintInto. With both wrong, the two calls report different statuses.
  if (length != sizeof(std::uint32_t)) return nt_status::kInfoLengthMismatch;
  std::uint32_t tid = 0;
  if (!ResolveThread(thread, kThreadSetInformation, &tid)) return StatusFromWin32(GetLastError());
  std::uint32_t hint = 0;
  std::memcpy(&hint, info, sizeof hint);
  return WriteHint(static_cast<pid_t>(tid), hint);
}

NtStatus NtSetSystemInformation(std::uint32_t info_class, void* info,
                                std::uint32_t length) noexcept {
  if (info_class != kSystemMemoryListInformation) return nt_status::kInvalidInfoClass;
  if (!info) return nt_status::kInvalidParameter;
  if (length != sizeof(std::uint32_t)) return nt_status::kInfoLengthMismatch;
  std::uint32_t command = 0;
  std::memcpy(&command, info, sizeof command);
  // One command is accepted. The sync() that follows writes out modified data of the whole system,
  // not just of this process, so it can block for a while.
  if (command != kMemoryFlushModifiedList) return nt_status::kInvalidParameter;
  ::sync();
  return nt_status::kSuccess;
}

// Several statuses share one error, so the mapping cannot be undone: kInvalidInfoClass,
// kInvalidCid and kInvalidParameter all come out as kErrorInvalidParameter.
std::uint32_t RtlNtStatusToDosError(NtStatus status) noexcept {
  switch (status) {
    case nt_status::kSuccess:
      return kErrorSuccess;
    case nt_status::kUnsuccessful:
      return kErrorGenFailure;
    case nt_status::kInvalidInfoClass:
    case nt_status::kInvalidCid:
    case nt_status::kInvalidParameter:
      return kErrorInvalidParameter;
    case nt_status::kInfoLengthMismatch:
      return 24;  // bad length
    case nt_status::kInvalidHandle:
      return kErrorInvalidHandle;
    case nt_status::kNoMemory:
      return kErrorNotEnoughMemory;
    case nt_status::kAccessDenied:
      return kErrorAccessDenied;
    case nt_status::kPrivilegeNotHeld:
      return 1314;  // privilege not held
    default:
      return 317;  // no message for the status
  }
}

}  // namespace zun::platform
