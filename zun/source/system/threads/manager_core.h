// The thread manager's working part: its workers, their idle list, the
// pending list of tasks waiting for a newly started thread, and the system
// threads themselves.
//
// Every system thread holds a reference to the core, so a manager that is
// released on one of its own threads stays valid until that thread is done.
// Ended threads are joined one by the next: each exchanges its own handle
// into the last-ended slot and joins the one it took out, and Shutdown joins
// the last (Thread::JoinReleased does, when the core goes on that thread);
// no thread is left unjoined.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sync/critical_section.h"
#include "platform/thread/thread.h"
#include "zun/rtl/object.h"
#include "zun/source/system/threads/worker.h"

namespace zun::services {

class ManagerCore final : public HeapObject<ManagerCore, IObject>, public WorkerOwner {
 public:
  ManagerCore(InterfacePtr<ITracer> tracer, std::uint32_t maximum_threads,
              std::uint32_t idle_timeout) noexcept;
  ~ManagerCore();

  // Runs `task` on an idle worker or on a new thread; no queue.
  result_t RunTask(ITask* task) noexcept;
  // Once: stops taking tasks, ends the idle workers and waits until every
  // thread has ended (but the calling one, when it is a manager thread).
  void Shutdown() noexcept;
  bool stopping() const noexcept;

  result_t InstallContext(WorkerRecord&) noexcept override { return results::kOk; }
  void TaskFinished(WorkerRecord& record) noexcept override;
  void Woken(WorkerRecord& record) noexcept override;
  void IdleTimeout(WorkerRecord& record) noexcept override;
  const char* ClassName() const noexcept override { return "ThreadManager"; }

 private:
  struct ThreadCell;

  result_t StartThread() noexcept;
  void ThreadMain(ThreadCell& cell) noexcept;
  void ThreadExited() noexcept;
  // Cancels a pending wrapper whose thread did not start; false when a
  // worker has taken it already.
  bool TakeBack(TaskWrapper* wrapper) noexcept;
  void DropPending() noexcept;

  const InterfacePtr<ITracer> tracer_;
  const std::uint32_t maximum_threads_;
  const std::uint32_t idle_timeout_;

  mutable platform::CriticalSection lock_;  // guards the lists and stopping_
  detail::IntrusiveList<WorkerRecord> idle_;
  detail::IntrusiveList<TaskWrapper> pending_;
  std::atomic<std::uint32_t> live_{0};  // workers counted against the maximum
  bool stopping_ = false;

  std::atomic<platform::Thread*> last_ended_{nullptr};
  std::mutex threads_mutex_;
  std::condition_variable threads_changed_;
  std::uint32_t threads_ = 0;  // system threads not yet ended
};

}  // namespace zun::services
