/*
 * Finds five ntdll functions by name, keeps their addresses in a process-wide table and calls them
 * to read or change IO priority hints. Every getter and setter first goes through LoadNativeApi,
 * which returns at once when the loaded flag is set and otherwise looks up all five. Only after
 * that may the slots be called, including the status converter that FromStatus uses. A status
 * other than success is traced and turned into a result.
 */
#include "system_info/performance_manager/native_io_priority.h"

#include <atomic>
#include <ios>

#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::system_info {
namespace {

namespace nt = platform;

constexpr const char* kTag = "perf\t";

// Each slot is atomic because threads may fill the table at once while others call through it. The
// slots mean something only once `loaded` is 1.
struct NativeApiTable {
  std::atomic<nt::NtQueryInformationThreadFunction> query_thread{nullptr};
  std::atomic<nt::NtSetInformationThreadFunction> set_thread{nullptr};
  std::atomic<nt::NtQueryInformationProcessFunction> query_process{nullptr};
  std::atomic<nt::NtSetInformationProcessFunction> set_process{nullptr};
  std::atomic<nt::RtlNtStatusToDosErrorFunction> status_to_error{nullptr};
  std::atomic<std::uint32_t> loaded{0};
};

constinit NativeApiTable g_native;

template <class Function>
bool Find(nt::NativeModule module, const char* name, std::atomic<Function>& slot) noexcept {
  auto found = reinterpret_cast<Function>(nt::GetNativeProcAddress(module, name));
  // A name that is not found leaves the slot as it was, and the caller gives up before setting the
  // flag.
  if (!found) return false;
  slot.exchange(found, std::memory_order_acq_rel);
  return true;
}

result_t FailedNativeApi(ITracer* tracer) noexcept {
  ZUN_TRACE_ERROR(tracer) << kTag << "Failed to get native api";
  return results::kPlatformUnspecified;
}

// Call this only after LoadNativeApi succeeded, since it calls through status_to_error. The hex
// form has no prefix: 0xC0000022 is traced as c0000022.
result_t FromStatus(ITracer* tracer, const char* operation, nt::NtStatus status) noexcept {
  ZUN_TRACE_ERROR(tracer) << kTag << operation << std::hex << status;
  if (status == nt::nt_status::kInvalidInfoClass) return results::kNotSupported;
  return ResultFromWin32Error(g_native.status_to_error.load(std::memory_order_acquire)(status));
}

}  // namespace

bool LoadNativeApi(ITracer* tracer) noexcept {
  // This acquire pairs with the exchange at the end: a thread that sees 1 also sees the five
  // addresses stored before it.
  if (g_native.loaded.load(std::memory_order_acquire)) return true;
  const nt::NativeModule ntdll = nt::GetNativeModule(u"ntdll.dll");
  if (!ntdll) {
    ZUN_TRACE_ERROR(tracer) << kTag << "Failed to get ntdll";
    return false;
  }
  // The lookup stops at the first name that is not found, so only one group is reported. Slots
  // filled before that keep their addresses, but the flag stays 0 and nobody calls them.
  const char* missing = nullptr;
  if (!Find(ntdll, "ZwQueryInformationThread", g_native.query_thread) ||
      !Find(ntdll, "ZwSetInformationThread", g_native.set_thread))
    missing = "Failed to get api for thread IO priority control";
  else if (!Find(ntdll, "ZwQueryInformationProcess", g_native.query_process) ||
           !Find(ntdll, "ZwSetInformationProcess", g_native.set_process))
    missing = "Failed to get api for process IO priority control";
  else if (!Find(ntdll, "RtlNtStatusToDosError", g_native.status_to_error))
    missing = "Failed to get api for maping NTSTATUS to win32 error codes";
  if (missing) {
    ZUN_TRACE_ERROR(tracer) << kTag << missing;
    return false;
  }
  // Must stay after the last Find; set earlier, it would let another thread call through a null
  // slot.
  g_native.loaded.exchange(1, std::memory_order_acq_rel);
  return true;
}

// Only the flag is reset. The addresses stay in their slots until the next lookup stores them
// again.
void ForgetNativeApi() noexcept { g_native.loaded.store(0, std::memory_order_release); }

result_t GetThreadIoPriority(ITracer* tracer, platform::ThreadHandle thread,
                             std::uint32_t* priority) noexcept {
  if (!LoadNativeApi(tracer)) return FailedNativeApi(tracer);
  // The answer goes into a local first, so a failed query leaves the caller's value untouched.
  std::uint32_t value = 0;
  const nt::NtStatus status = g_native.query_thread.load(std::memory_order_acquire)(
      thread, nt::kThreadIoPriority, &value, sizeof value, nullptr);
  if (status != nt::nt_status::kSuccess)
    return FromStatus(tracer, "Failed to get thread IO priority: ", status);
  *priority = value;
  return results::kOk;
}

result_t SetThreadIoPriority(ITracer* tracer, platform::ThreadHandle thread,
                             std::uint32_t priority) noexcept {
  if (!LoadNativeApi(tracer)) return FailedNativeApi(tracer);
  const nt::NtStatus status = g_native.set_thread.load(std::memory_order_acquire)(
      thread, nt::kThreadIoPriority, &priority, sizeof priority);
  if (status != nt::nt_status::kSuccess)
    return FromStatus(tracer, "Failed to set thread IO priority: ", status);
  return results::kOk;
}

result_t QueryProcessIoPriority(ITracer* tracer, std::uint32_t* priority) noexcept {
  if (!LoadNativeApi(tracer)) return FailedNativeApi(tracer);
  std::uint32_t value = 0xFFFFFFFF;
  const nt::NtStatus status = g_native.query_process.load(std::memory_order_acquire)(
      nt::GetCurrentProcess(), nt::kProcessIoPriority, &value, sizeof value, nullptr);
  if (status != nt::nt_status::kSuccess)
    return FromStatus(tracer, "Failed to get process IO priority: ", status);
  *priority = value;
  return results::kOk;
}

result_t ChangeProcessIoPriority(ITracer* tracer, std::uint32_t priority) noexcept {
  if (!LoadNativeApi(tracer)) return FailedNativeApi(tracer);
  const nt::NtStatus status = g_native.set_process.load(std::memory_order_acquire)(
      nt::GetCurrentProcess(), nt::kProcessIoPriority, &priority, sizeof priority);
  if (status != nt::nt_status::kSuccess)
    return FromStatus(tracer, "Failed to set process IO priority: ", status);
  return results::kOk;
}

}  // namespace zun::system_info
