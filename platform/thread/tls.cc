#include "platform/thread/tls.h"

#include <pthread.h>

#include <atomic>
#include <climits>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

// Which pthread keys were allocated through TlsAlloc: one bit per key.
constexpr std::uint32_t kMaxKeys = PTHREAD_KEYS_MAX;
constexpr std::uint32_t kBitsPerWord = 64;
std::atomic<std::uint64_t> g_allocated[(kMaxKeys + kBitsPerWord - 1) / kBitsPerWord];

std::uint64_t Bit(std::uint32_t index) { return std::uint64_t{1} << (index % kBitsPerWord); }

bool IsAllocated(std::uint32_t index) {
  return index < kMaxKeys &&
         (g_allocated[index / kBitsPerWord].load(std::memory_order_acquire) & Bit(index)) != 0;
}

}  // namespace

std::uint32_t TlsAlloc() noexcept {
  pthread_key_t key;
  int rc = ::pthread_key_create(&key, nullptr);
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return kTlsOutOfIndexes;
  }
  if (key >= kMaxKeys) {  // never on glibc; kept so the bitmap cannot overflow
    ::pthread_key_delete(key);
    SetLastError(kErrorNoSystemResources);
    return kTlsOutOfIndexes;
  }
  const auto index = static_cast<std::uint32_t>(key);
  g_allocated[index / kBitsPerWord].fetch_or(Bit(index), std::memory_order_acq_rel);
  return index;
}

bool TlsFree(std::uint32_t index) noexcept {
  if (index >= kMaxKeys) return FailWith(kErrorInvalidParameter);
  // Clearing the bit first makes a second concurrent free of the same index
  // fail here rather than delete a key that was allocated again meanwhile.
  std::uint64_t before =
      g_allocated[index / kBitsPerWord].fetch_and(~Bit(index), std::memory_order_acq_rel);
  if ((before & Bit(index)) == 0) return FailWith(kErrorInvalidParameter);
  int rc = ::pthread_key_delete(static_cast<pthread_key_t>(index));
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return false;
  }
  return true;
}

bool TlsSetValue(std::uint32_t index, void* value) noexcept {
  if (!IsAllocated(index)) return FailWith(kErrorInvalidParameter);
  int rc = ::pthread_setspecific(static_cast<pthread_key_t>(index), value);
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return false;
  }
  return true;
}

void* TlsGetValue(std::uint32_t index) noexcept {
  if (!IsAllocated(index)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  SetLastError(kErrorSuccess);
  return ::pthread_getspecific(static_cast<pthread_key_t>(index));
}

}  // namespace zun::platform
