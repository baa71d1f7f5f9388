/*
 * Gives each handle a core to work on: one in a shared-memory segment when there is a name, one on
 * this process's heap when there is none. Waiting and releasing take the same path for both kinds;
 * only creating and closing differ, and a null segment pointer tells the kinds apart.
 */
#include "platform/named_mutex/named_mutex.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/named_mutex/mutex_core.h"
#include "platform/named_mutex/mutex_segment.h"

namespace zun::platform {
namespace {

// An unnamed mutex's core, in process memory.
struct LocalCore {
  detail::MutexCore core{};
  LocalCore* next_kept = nullptr;
};

// Cores closed while a thread of ours still owned them (see
// HeldInThisProcess): never freed, and kept reachable here.
std::atomic<LocalCore*> g_kept_cores{nullptr};

// An unnamed handle stores only the core pointer, so the enclosing LocalCore is recovered by a
// cast; this holds only while core stays the first member.
LocalCore* AsLocal(detail::MutexCore* core) noexcept {
  static_assert(offsetof(LocalCore, core) == 0);
  return reinterpret_cast<LocalCore*>(core);
}

// Lock-free push onto the kept list. A failed exchange loads the current head into `head`, so the
// link is set again on each try.
void Keep(LocalCore* local) noexcept {
  LocalCore* head = g_kept_cores.load(std::memory_order_relaxed);
  do {
    local->next_kept = head;
  } while (!g_kept_cores.compare_exchange_weak(head, local, std::memory_order_release,
                                               std::memory_order_relaxed));
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Create(const char* name) noexcept {
  if (name && *name) {
    bool existed = false;
    detail::MutexSegment* segment = detail::OpenMutexSegment(name, existed);
    if (!segment) return nullptr;
    std::unique_ptr<NamedMutex> mutex(new (std::nothrow)
                                          NamedMutex(&detail::SegmentCore(segment), segment));
    if (!mutex) {
      detail::CloseMutexSegment(segment);
      // Set after the close, so that nothing the close does can replace the reported reason.
      SetLastError(kErrorNotEnoughMemory);
      return nullptr;
    }
    SetLastError(existed ? kErrorAlreadyExists : kErrorSuccess);
    return mutex;
  }
  auto* local = new (std::nothrow) LocalCore;
  if (!local) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  if (!detail::InitMutexCore(local->core, /*process_shared=*/false)) {
    delete local;
    return nullptr;
  }
  std::unique_ptr<NamedMutex> mutex(new (std::nothrow) NamedMutex(&local->core, nullptr));
  // No handle took over the core, so it is undone here in reverse order: destroyed first, then
  // freed.
  if (!mutex) {
    detail::DestroyMutexCore(local->core);
    delete local;
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  SetLastError(kErrorSuccess);
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (segment_) {
    detail::CloseMutexSegment(segment_);
    return;
  }
  LocalCore* local = AsLocal(core_);
  // Must come before the destroy and the delete, which would pull the memory out from under a
  // thread that still owns the mutex.
  if (detail::HeldInThisProcess(*core_)) {
    Keep(local);
    return;
  }
  detail::DestroyMutexCore(*core_);
  delete local;
}

WaitOutcome NamedMutex::Wait(std::uint32_t timeout_ms) noexcept {
  return detail::LockMutexCore(*core_, timeout_ms);
}

bool NamedMutex::Release() noexcept { return detail::UnlockMutexCore(*core_); }

}  // namespace zun::platform
