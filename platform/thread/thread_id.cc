#include "platform/thread/thread_id.h"

#include <atomic>

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

namespace zun::platform {

namespace {

// Both ids are asked for on every trace line, so they are cached; a forked
// child forgets them (the forking thread's cache and the process's).
thread_local std::uint32_t t_thread_id = 0;
std::atomic<std::uint32_t> g_process_id{0};

void ForgetIdsInChild() {
  t_thread_id = 0;
  g_process_id.store(0, std::memory_order_relaxed);
}

void EnsureForkHandler() {
  static const bool registered = ::pthread_atfork(nullptr, nullptr, &ForgetIdsInChild) == 0;
  (void)registered;
}

}  // namespace

std::uint32_t GetCurrentThreadId() noexcept {
  if (t_thread_id == 0) {
    EnsureForkHandler();
    t_thread_id = static_cast<std::uint32_t>(::gettid());
  }
  return t_thread_id;
}

std::uint32_t GetCurrentProcessId() noexcept {
  std::uint32_t id = g_process_id.load(std::memory_order_relaxed);
  if (id == 0) {
    EnsureForkHandler();
    id = static_cast<std::uint32_t>(::getpid());
    g_process_id.store(id, std::memory_order_relaxed);
  }
  return id;
}

}  // namespace zun::platform
