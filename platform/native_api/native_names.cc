// Finding the native calls by name.
#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/native_api/native_api.h"

namespace zun::platform {
namespace {

struct NativeCall {
  const char* name;   // the "Nt" name, or the only one
  const char* alias;  // the "Zw" name, or null
  // The type is erased here, so a caller has to cast the address back to the exact signature of
  // the call.
  void* address;
};

// The table is constant; only the hidden flags change.
const NativeCall kCalls[] = {
    {"NtQueryInformationProcess", "ZwQueryInformationProcess",
     reinterpret_cast<void*>(&NtQueryInformationProcess)},
    {"NtSetInformationProcess", "ZwSetInformationProcess",
     reinterpret_cast<void*>(&NtSetInformationProcess)},
    {"NtQueryInformationThread", "ZwQueryInformationThread",
     reinterpret_cast<void*>(&NtQueryInformationThread)},
    {"NtSetInformationThread", "ZwSetInformationThread",
     reinterpret_cast<void*>(&NtSetInformationThread)},
    {"NtSetSystemInformation", "ZwSetSystemInformation",
     reinterpret_cast<void*>(&NtSetSystemInformation)},
    {"RtlNtStatusToDosError", nullptr, reinterpret_cast<void*>(&RtlNtStatusToDosError)},
};
constexpr std::size_t kCallCount = sizeof kCalls / sizeof kCalls[0];
// Runs parallel to kCalls by index, so both names of a call share one flag. Static storage starts
// the flags at false, which leaves the calls visible until SetNativeFunctionHidden changes one.
std::atomic<bool> g_hidden[kCallCount];

// The marker GetNativeModule hands out.
constexpr char kNativeLibrary = 0;

// Compares case-sensitively, and a "Zw" alias gives the same index as its "Nt" name. A null or
// unknown name gives -1, which callers must test before indexing.
int IndexOf(const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < kCallCount; ++i) {
    if (std::strcmp(kCalls[i].name, name) == 0 ||
        (kCalls[i].alias && std::strcmp(kCalls[i].alias, name) == 0))
      return static_cast<int>(i);
  }
  return -1;
}

// Ignores case for ASCII letters only: 'N' (78) becomes 78 + 32 = 110, 'n'. A bare "ntdll" stops
// at i = 5, which is not the full length of 9, and is refused.
bool IsNativeLibraryName(const char16_t* name) {
  constexpr std::string_view kName = "ntdll.dll";
  std::size_t i = 0;
  for (; name[i] != u'\0'; ++i) {
    // Keeps kName[i] in range when the given name is longer.
    if (i >= kName.size()) return false;
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<char16_t>(kName[i])) return false;
  }
  return i == kName.size();
}

}  // namespace

NativeModule GetNativeModule(const char16_t* module_name) noexcept {
  if (!module_name || !IsNativeLibraryName(module_name)) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // Only the address of the marker counts: GetNativeProcAddress compares it and does not read the
  // byte behind it.
  return &kNativeLibrary;
}

void* GetNativeProcAddress(NativeModule module, const char* name) noexcept {
  const int index = module == &kNativeLibrary ? IndexOf(name) : -1;
  // The test for a negative index has to come first, since it keeps g_hidden from being read at
  // -1. A hidden call fails with the same error as an unknown one.
  if (index < 0 || g_hidden[index].load(std::memory_order_acquire)) {
    SetLastError(kErrorProcNotFound);
    return nullptr;
  }
  return kCalls[index].address;
}

bool SetNativeFunctionHidden(const char* name, bool hidden) noexcept {
  const int index = IndexOf(name);
  // False stands both for an unknown name and for a call that was not hidden before. For a known
  // name the exchange returns the previous flag, so a caller can restore it later.
  if (index < 0) return false;
  return g_hidden[index].exchange(hidden, std::memory_order_acq_rel);
}

}  // namespace zun::platform
