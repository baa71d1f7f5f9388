#include "zun/source/system/threads/manager_core.h"

#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/win32_result.h"

namespace zun::services {

// How a new thread learns its own handle: the starter publishes it once
// Start has returned, and the thread takes it when it ends.
struct ManagerCore::ThreadCell {
  std::mutex mutex;
  std::condition_variable published_changed;
  std::unique_ptr<platform::Thread> thread;
  bool published = false;
};

ManagerCore::ManagerCore(InterfacePtr<ITracer> tracer, std::uint32_t maximum_threads,
                         std::uint32_t idle_timeout) noexcept
    : tracer_(std::move(tracer)), maximum_threads_(maximum_threads), idle_timeout_(idle_timeout) {}

ManagerCore::~ManagerCore() {
  // Normally Shutdown joined the last thread. When the last reference went
  // with a manager thread, that thread is the one left here: its handle,
  // deleted on itself, leaves the join to Thread::JoinReleased, and the
  // thread counts against unloading the module until then.
  delete last_ended_.exchange(nullptr);
  DropPending();
}

result_t ManagerCore::RunTask(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  TaskWrapper* wrapper = TaskWrapper::Create(task, 0);
  if (!wrapper) return results::kOutOfMemory;
  bool stopping = false;
  bool start = false;
  WorkerRecord* idle = nullptr;
  {
    platform::CriticalSectionLock lock(lock_);
    stopping = stopping_;
    if (!stopping) {
      idle = TakeIdleWorker(idle_);
      if (!idle && IncrementBelow(live_, maximum_threads_)) {
        wrapper->AddRef();
        pending_.push_back(wrapper);
        start = true;
      }
    }
  }
  result_t result = results::kOk;
  if (stopping) {
    result = results::kInvalidState;
  } else if (idle) {
    HandOver(*idle, wrapper);
  } else if (!start) {
    result = results::kInsufficientResources;
  } else if (const result_t started = StartThread(); Failed(started)) {
    {
      platform::CriticalSectionLock lock(lock_);
      live_.fetch_sub(1, std::memory_order_relaxed);
    }
    // A worker that finished meanwhile may have taken the task: then it runs.
    if (TakeBack(wrapper)) result = started;
  }
  wrapper->Release();
  return result;
}

bool ManagerCore::TakeBack(TaskWrapper* wrapper) noexcept {
  {
    platform::CriticalSectionLock lock(lock_);
    if (!wrapper->TryCancel()) return false;
    pending_.remove(wrapper);
  }
  wrapper->DropTask();
  wrapper->Release();  // the pending list's reference
  return true;
}

result_t ManagerCore::StartThread() noexcept {
  std::shared_ptr<ThreadCell> cell;
  try {
    cell = std::make_shared<ThreadCell>();
  } catch (...) {
    return results::kOutOfMemory;
  }
  {
    std::lock_guard<std::mutex> lock(threads_mutex_);
    ++threads_;
  }
  std::unique_ptr<platform::Thread> thread;
  std::uint32_t error = 0;
  try {
    InterfacePtr<ManagerCore> self(this);
    thread = platform::Thread::Start(
        [self, cell]() -> std::uint32_t {
          self->ThreadMain(*cell);
          return 0;
        },
        kWorkerStackSize);
    if (!thread) error = platform::GetLastError();
  } catch (...) {
    error = platform::kErrorNotEnoughMemory;  // for the thread's body
  }
  if (!thread) {
    ThreadExited();
    const result_t failure = ResultFromWin32Error(error);
    return Failed(failure) ? failure : results::kInsufficientResources;
  }
  {
    std::lock_guard<std::mutex> lock(cell->mutex);
    cell->thread = std::move(thread);
    cell->published = true;
    cell->published_changed.notify_all();
  }
  return results::kOk;
}

void ManagerCore::ThreadMain(ThreadCell& cell) noexcept {
  {
    WorkerRecord record(this, tracer_.get());
    ThreadProcedure(record);
  }
  std::unique_ptr<platform::Thread> self;
  {
    std::unique_lock<std::mutex> lock(cell.mutex);
    cell.published_changed.wait(lock, [&] { return cell.published; });
    self = std::move(cell.thread);
  }
  if (platform::Thread* previous = last_ended_.exchange(self.release())) {
    if (!previous->Join()) ZUN_INTERNAL_CHECK_FAILED();
    delete previous;
  }
  ThreadExited();
}

void ManagerCore::ThreadExited() noexcept {
  std::lock_guard<std::mutex> lock(threads_mutex_);
  --threads_;
  threads_changed_.notify_all();
}

void ManagerCore::TaskFinished(WorkerRecord& record) noexcept {
  TaskWrapper* finished = std::exchange(record.task, nullptr);
  detail::IntrusiveList<TaskWrapper> skipped;
  {
    platform::CriticalSectionLock lock(lock_);
    while (TaskWrapper* wrapper = pending_.pop_front()) {
      if (wrapper->TryHand()) {
        record.task = wrapper;  // the pending list's reference moves here
        break;
      }
      skipped.push_back(wrapper);
    }
    if (record.task) {
      record.command = WorkerCommand::kRunTask;
    } else if (stopping_) {
      live_.fetch_sub(1, std::memory_order_relaxed);
      record.counted_out = true;
      record.command = WorkerCommand::kReturn;
    } else {
      record.idle_state.store(kIdle);
      idle_.push_front(&record);
      record.command = WorkerCommand::kWaitWithTimeout;
      record.timeout = idle_timeout_;
    }
  }
  // Released outside the lock: a task's destructor may call back.
  if (finished) finished->Release();
  while (TaskWrapper* wrapper = skipped.pop_front()) wrapper->Release();
}

void ManagerCore::Woken(WorkerRecord& record) noexcept {
  if (record.handed) {
    record.task = std::exchange(record.handed, nullptr);
    record.command = WorkerCommand::kRunTask;
    return;
  }
  // Woken without a task: the manager stops.
  platform::CriticalSectionLock lock(lock_);
  live_.fetch_sub(1, std::memory_order_relaxed);
  record.counted_out = true;
  record.command = WorkerCommand::kReturn;
}

void ManagerCore::IdleTimeout(WorkerRecord& record) noexcept {
  platform::CriticalSectionLock lock(lock_);
  int expected = kIdle;
  if (record.idle_state.compare_exchange_strong(expected, kTakenOff)) {
    idle_.remove(&record);
    live_.fetch_sub(1, std::memory_order_relaxed);
    record.counted_out = true;
    record.command = WorkerCommand::kReturn;
  } else {
    // A task is being handed over (or the manager stops): its wake-up follows.
    record.command = WorkerCommand::kWait;
  }
}

void ManagerCore::Shutdown() noexcept {
  detail::IntrusiveList<WorkerRecord> leaving;
  {
    platform::CriticalSectionLock lock(lock_);
    if (stopping_) return;
    stopping_ = true;
    while (WorkerRecord* record = TakeIdleWorker(idle_)) leaving.push_back(record);
  }
  // Unlinked before the wake-up: a woken worker frees its record.
  while (WorkerRecord* record = leaving.pop_front()) WakeTaken(*record);

  const std::uint32_t own = IsCallingThreadWorkerOf(this) ? 1 : 0;
  {
    std::unique_lock<std::mutex> lock(threads_mutex_);
    threads_changed_.wait(lock, [&] { return threads_ <= own; });
  }
  if (platform::Thread* last = last_ended_.exchange(nullptr)) {
    if (!last->Join()) ZUN_INTERNAL_CHECK_FAILED();
    delete last;
  }
  ZUN_INTERNAL_CHECK(live_.load() <= own);
  if (!own) DropPending();
}

bool ManagerCore::stopping() const noexcept {
  platform::CriticalSectionLock lock(lock_);
  return stopping_;
}

void ManagerCore::DropPending() noexcept {
  detail::IntrusiveList<TaskWrapper> dropped;
  {
    platform::CriticalSectionLock lock(lock_);
    dropped.splice_back(pending_);
  }
  while (TaskWrapper* wrapper = dropped.pop_front()) {
    if (wrapper->TryCancel()) wrapper->DropTask();
    wrapper->Release();
  }
}

}  // namespace zun::services
