#include "zun/source/system/threads/pool_core.h"

#include <limits>
#include <new>
#include <utility>

#include "platform/check/internal_check.h"
#include "zun/source/system/threads/pool_starter.h"

namespace zun::services {

result_t PoolCore::Create(PoolKind kind, const PoolLimits& limits, IThreadManager* manager,
                          IThreadContextGenerator* generator, ITracer* tracer,
                          InterfacePtr<PoolCore>* out) noexcept {
  out->reset();
  if (!ZUN_INTERNAL_CHECK(manager != nullptr)) return results::kInvalidArgument;
  auto core =
      InterfacePtr<PoolCore>::Adopt(new (std::nothrow) PoolCore(kind, limits, generator, tracer));
  if (!core) return results::kOutOfMemory;
  PoolStarter* starter = new (std::nothrow) PoolStarter(core.get(), manager);
  if (!starter) return results::kOutOfMemory;
  core->starter_ = InterfacePtr<PoolStarter>::Adopt(starter);
  *out = std::move(core);
  return results::kOk;
}

PoolCore::PoolCore(PoolKind kind, const PoolLimits& limits, IThreadContextGenerator* generator,
                   ITracer* tracer) noexcept
    : kind_(kind),
      generator_(generator),
      tracer_(tracer),
      limits_(limits),
      task_limit_(kind == PoolKind::kThreadProvider ? std::numeric_limits<std::uint32_t>::max()
                                                    : limits.task_limit) {}

PoolCore::~PoolCore() {
  // Every worker has left (each held the core through the starter).
  ZUN_INTERNAL_CHECK(running_.empty() && idle_.empty());
  CancelQueued();
}

const char* PoolCore::ClassName() const noexcept {
  switch (kind_) {
    case PoolKind::kThreadPool1:
      return "ThreadPool1";
    case PoolKind::kThreadPool2:
      return "ThreadPool2";
    case PoolKind::kThreadProvider:
      break;
  }
  return "ThreadProvider";
}

PoolLimits PoolCore::limits() const noexcept {
  platform::CriticalSectionLock lock(lock_);
  return limits_;
}

void PoolCore::set_limits(const PoolLimits& limits) noexcept {
  platform::CriticalSectionLock lock(lock_);
  limits_ = limits;
  if (kind_ != PoolKind::kThreadProvider) task_limit_.store(limits.task_limit);
}

TaskWrapper* PoolCore::Find(const ITask* task, bool* running) const noexcept {
  for (TaskWrapper* w = queue_.front(); w; w = queue_.next(w)) {
    if (w->key() == task && w->state() == TaskWrapper::kQueued) {
      if (running) *running = false;
      return w;
    }
  }
  for (TaskWrapper* w = running_.front(); w; w = running_.next(w)) {
    if (w->key() == task) {
      if (running) *running = true;
      return w;
    }
  }
  return nullptr;
}

void PoolCore::Enqueue(TaskWrapper* wrapper) noexcept {
  if (kind_ != PoolKind::kThreadPool1) {
    queue_.push_back(wrapper);
    return;
  }
  // Behind the last task of the same or a higher priority. Searching from
  // the tail makes the common case (equal priorities) constant time.
  TaskWrapper* after = queue_.back();
  while (after && after->priority() < wrapper->priority()) after = queue_.prev(after);
  queue_.insert_before(after ? queue_.next(after) : queue_.front(), wrapper);
}

result_t PoolCore::AddTask(ITask* task, std::int32_t priority, bool if_absent,
                           ITaskHandle** handle) noexcept {
  if (handle) *handle = nullptr;
  if (!task) return results::kInvalidArgument;
  if (!IncrementBelow(outstanding_, task_limit_.load())) return results::kInsufficientResources;
  TaskWrapper* wrapper = TaskWrapper::Create(task, priority);
  if (!wrapper) {
    LowerOutstanding(1);
    return results::kOutOfMemory;
  }
  result_t refused = results::kOk;
  WorkerRecord* idle = nullptr;
  InterfacePtr<PoolStarter> starter;
  {
    platform::CriticalSectionLock lock(lock_);
    if (stopping_.load()) {
      refused = results::kInvalidState;
    } else if (if_absent && Find(task, nullptr)) {
      refused = results::kFalse;
    } else if ((idle = TakeIdleWorker(idle_)) != nullptr) {
      running_.push_back(wrapper);  // the creation reference is the list's
    } else {
      Enqueue(wrapper);
      if (IncrementBelow(live_, limits_.maximum_threads)) {
        starter = starter_;
        wrapper->AddRef();  // kept while the worker starts: a worker may finish it meanwhile
      }
    }
  }
  if (Failed(refused) || refused == results::kFalse) {
    wrapper->Release();
    LowerOutstanding(1);
    return refused;
  }
  if (handle) {
    wrapper->CountAsLiveObject();
    wrapper->AddRef();
    *handle = wrapper;
  }
  if (idle) {
    HandOver(*idle, wrapper);
    return results::kOk;
  }
  if (!starter) return results::kOk;  // it waits for a live worker
  if (!StartWorkerFor(*starter, wrapper)) return results::kOk;
  if (handle) std::exchange(*handle, nullptr)->Release();
  return results::kInsufficientResources;
}

bool PoolCore::StartWorkerFor(PoolStarter& starter, TaskWrapper* wrapper) noexcept {
  bool taken_back = false;
  if (Failed(starter.StartWorker())) {
    ThreadStartFailed();
    bool none_live;
    {
      platform::CriticalSectionLock lock(lock_);
      none_live = live_.load() == 0;
    }
    taken_back = none_live && TakeBack(wrapper);
  }
  wrapper->Release();
  return taken_back;
}

void PoolCore::AddTasks(ITask* const* tasks, std::size_t count, std::int32_t priority,
                        result_t* answers) noexcept {
  if (!ZUN_INTERNAL_CHECK(count <= kMaxBatch)) count = kMaxBatch;
  struct Slot {
    TaskWrapper* wrapper = nullptr;
    bool start = false;  // a worker is started for it (it holds one more reference)
  };
  Slot slots[kMaxBatch];
  std::size_t made = 0;
  for (std::size_t i = 0; i < count; ++i) {
    answers[i] = results::kOk;
    if (!tasks[i]) {
      answers[i] = results::kInvalidArgument;
    } else if (!IncrementBelow(outstanding_, task_limit_.load())) {
      answers[i] = results::kInsufficientResources;
    } else if ((slots[i].wrapper = TaskWrapper::Create(tasks[i], priority)) == nullptr) {
      LowerOutstanding(1);
      answers[i] = results::kOutOfMemory;
    } else {
      ++made;
    }
  }
  if (made == 0) return;
  WorkerRecord* idle = nullptr;
  bool refused = false;
  InterfacePtr<PoolStarter> starter;
  {
    platform::CriticalSectionLock lock(lock_);
    refused = stopping_.load();
    const bool any_idle = !refused && !idle_.empty();
    for (std::size_t i = 0; i < count && !refused; ++i) {
      TaskWrapper* wrapper = slots[i].wrapper;
      if (!wrapper) continue;
      Enqueue(wrapper);  // the creation reference is the queue's
      // With an idle worker, the one woken below takes the first and wakes
      // the next for the rest; without one, each task gets a worker of its
      // own, as AddTask gives it.
      if (!any_idle && IncrementBelow(live_, limits_.maximum_threads)) {
        starter = starter_;
        slots[i].start = true;
        wrapper->AddRef();
      }
    }
    // Woken without a task: a busy worker that finishes first may take the
    // batch's first task sooner than a sleeping one would wake.
    if (any_idle) idle = TakeIdleForQueue();
  }
  if (refused) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!slots[i].wrapper) continue;
      slots[i].wrapper->Release();
      answers[i] = results::kInvalidState;
    }
    LowerOutstanding(static_cast<std::uint32_t>(made));
    return;
  }
  if (idle) WakeTaken(*idle);
  for (std::size_t i = 0; i < count; ++i) {
    if (slots[i].start && StartWorkerFor(*starter, slots[i].wrapper))
      answers[i] = results::kInsufficientResources;
  }
}

void PoolCore::SpreadQueued() noexcept {
  WorkerRecord* idle;
  {
    platform::CriticalSectionLock lock(lock_);
    idle = TakeIdleForQueue();
  }
  if (idle) WakeTaken(*idle);
}

WorkerRecord* PoolCore::TakeIdleForQueue() noexcept {
  if (stopping_.load() || queue_.empty()) return nullptr;
  // None idle: the busy workers take the rest as they finish.
  WorkerRecord* idle = TakeIdleWorker(idle_);
  if (idle) idle->spread = true;
  return idle;
}

bool PoolCore::TakeBack(TaskWrapper* wrapper) noexcept {
  {
    platform::CriticalSectionLock lock(lock_);
    if (!wrapper->TryCancel()) return false;
    queue_.remove(wrapper);
  }
  wrapper->DropTask();
  wrapper->Release();  // the queue's reference
  LowerOutstanding(1);
  return true;
}

result_t PoolCore::Reserve(std::uint32_t count, bool async) noexcept {
  if (count == 0) return results::kOk;
  InterfacePtr<PoolStarter> starter;
  {
    platform::CriticalSectionLock lock(lock_);
    if (stopping_.load()) return results::kInvalidState;
    live_.fetch_add(count);
    starter = starter_;
  }
  const std::uint32_t failures = start_failures_.load();
  reservation_wait_.fetch_add(count);
  starter->set_chained_starts(count - 1);
  if (const result_t r = starter->StartWorker(); Failed(r)) {
    starter->set_chained_starts(0);
    {
      platform::CriticalSectionLock lock(lock_);
      live_.fetch_sub(count);
    }
    reservation_wait_.fetch_sub(count);
    return r;
  }
  if (async) return results::kOk;
  {
    std::unique_lock<std::mutex> lock(reservation_mutex_);
    reservation_changed_.wait(lock, [&] { return reservation_wait_.load() == 0; });
  }
  return start_failures_.load() != failures ? results::kInsufficientResources : results::kOk;
}

void PoolCore::LowerReservationWait() noexcept {
  std::uint32_t value = reservation_wait_.load();
  while (value > 0 && !reservation_wait_.compare_exchange_weak(value, value - 1)) {
  }
  if (value == 1) {
    std::lock_guard<std::mutex> lock(reservation_mutex_);
    reservation_changed_.notify_all();
  }
}

void PoolCore::ThreadStartFailed() noexcept {
  start_failures_.fetch_add(1);
  {
    platform::CriticalSectionLock lock(lock_);
    live_.fetch_sub(1);
  }
  LowerReservationWait();
}

void PoolCore::RunWorker() noexcept {
  LowerReservationWait();
  WorkerRecord record(this, tracer_.get());
  ThreadProcedure(record);
  if (record.counted_out) return;
  // Its context could not be installed. When no worker is left, nothing
  // would ever run the queued tasks (and their waiters would wait for ever).
  bool stranded;
  {
    platform::CriticalSectionLock lock(lock_);
    live_.fetch_sub(1);
    stranded = live_.load() == 0 && !queue_.empty();
  }
  if (stranded) CancelQueued();
}

void PoolCore::CountOut(WorkerRecord& record) noexcept {
  live_.fetch_sub(1);
  record.counted_out = true;
  record.command = WorkerCommand::kReturn;
}

result_t PoolCore::InstallContext(WorkerRecord& record) noexcept {
  return InstallContextGenerator(record, generator_);
}

void PoolCore::TaskFinished(WorkerRecord& record) noexcept {
  TaskWrapper* finished = std::exchange(record.task, nullptr);
  detail::IntrusiveList<TaskWrapper> skipped;
  WorkerRecord* spread_to = nullptr;
  {
    platform::CriticalSectionLock lock(lock_);
    if (finished) running_.remove(finished);
    while (TaskWrapper* wrapper = queue_.pop_front()) {
      if (wrapper->TryHand()) {
        running_.push_back(wrapper);  // the queue's reference moves to the list
        wrapper->AddRef();            // and one for the record
        record.task = wrapper;
        break;
      }
      skipped.push_back(wrapper);  // cancelled through its handle
    }
    if (std::exchange(record.spread, false) && record.task) spread_to = TakeIdleForQueue();
    if (record.task) {
      record.command = WorkerCommand::kRunTask;
    } else if (stopping_.load()) {
      CountOut(record);
    } else if (kind_ == PoolKind::kThreadProvider && live_.load() > limits_.minimum_threads) {
      CountOut(record);  // a provider keeps only its reservation
    } else {
      record.idle_state.store(kIdle);
      idle_.push_front(&record);
      if (kind_ == PoolKind::kThreadProvider || live_.load() <= limits_.minimum_threads) {
        record.command = WorkerCommand::kWait;
      } else {
        record.command = WorkerCommand::kWaitWithTimeout;
        record.timeout = limits_.idle_timeout;
      }
    }
  }
  if (spread_to) WakeTaken(*spread_to);
  // Released outside the lock: a task's destructor may call back.
  std::uint32_t done = static_cast<std::uint32_t>(skipped.size());
  while (TaskWrapper* wrapper = skipped.pop_front()) wrapper->Release();
  if (finished) {
    finished->Release();  // the record's
    finished->Release();  // the running list's
    ++done;
  }
  LowerOutstanding(done);
}

void PoolCore::Woken(WorkerRecord& record) noexcept {
  if (record.handed) {
    record.task = std::exchange(record.handed, nullptr);
    record.command = WorkerCommand::kRunTask;
    if (std::exchange(record.spread, false)) SpreadQueued();
    return;
  }
  // Woken without a task: the pool stops, or a batch is queued.
  platform::CriticalSectionLock lock(lock_);
  if (stopping_.load()) {
    CountOut(record);
  } else {
    record.command = WorkerCommand::kTaskFinished;
  }
}

void PoolCore::IdleTimeout(WorkerRecord& record) noexcept {
  platform::CriticalSectionLock lock(lock_);
  if (stopping_.load() || live_.load() > limits_.minimum_threads) {
    int expected = kIdle;
    if (record.idle_state.compare_exchange_strong(expected, kTakenOff)) {
      idle_.remove(&record);
      CountOut(record);
      return;
    }
    // A task is being handed over: its wake-up follows.
  }
  record.command = WorkerCommand::kWait;
}

void PoolCore::LowerOutstanding(std::uint32_t count) noexcept {
  if (count == 0) return;
  // Sequentially consistent against the waiter's increment of the waiter
  // count and its reading of this count: one of the two sides sees the other.
  const std::uint32_t before = outstanding_.fetch_sub(count);
  if (!ZUN_INTERNAL_CHECK(before >= count)) outstanding_.store(0);
  // Waiters wait for 0, or for 1 inside one of the pool's own tasks: only
  // those two values can end a wait, so no other one wakes them.
  if (before - count <= 1 && outstanding_waiters_.load() != 0) {
    std::lock_guard<std::mutex> lock(outstanding_mutex_);
    outstanding_changed_.notify_all();
  }
}

result_t PoolCore::WaitForAllTasks() noexcept {
  // From inside one of the pool's tasks, that task is not waited for.
  const std::uint32_t own = IsCallingThreadRunningTaskOf(this) ? 1 : 0;
  if (outstanding_.load() <= own) return results::kOk;
  std::unique_lock<std::mutex> lock(outstanding_mutex_);
  outstanding_waiters_.fetch_add(1);
  outstanding_changed_.wait(lock, [&] { return outstanding_.load() <= own; });
  outstanding_waiters_.fetch_sub(1);
  return results::kOk;
}

result_t PoolCore::WaitForTask(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  TaskWrapper* wrapper;
  {
    platform::CriticalSectionLock lock(lock_);
    wrapper = Find(task, nullptr);
    if (wrapper) wrapper->AddRef();
  }
  if (!wrapper) return results::kOk;
  const result_t result = wrapper->Wait();
  wrapper->Release();
  return result;
}

result_t PoolCore::CancelTask(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  TaskWrapper* wrapper;
  {
    platform::CriticalSectionLock lock(lock_);
    bool running = false;
    wrapper = Find(task, &running);
    if (!wrapper || running || !wrapper->TryCancel()) return results::kFalse;
    queue_.remove(wrapper);
  }
  wrapper->DropTask();
  wrapper->Release();
  LowerOutstanding(1);
  return results::kOk;
}

std::uint32_t PoolCore::GetTaskState(ITask* task) noexcept {
  platform::CriticalSectionLock lock(lock_);
  bool running = false;
  if (!Find(task, &running)) return task_states::kAbsent;
  return running ? task_states::kRunning : task_states::kQueued;
}

void PoolCore::CancelQueued() noexcept {
  detail::IntrusiveList<TaskWrapper> taken;
  {
    platform::CriticalSectionLock lock(lock_);
    taken.splice_back(queue_);
  }
  std::uint32_t count = 0;
  while (TaskWrapper* wrapper = taken.pop_front()) {
    if (wrapper->TryCancel()) {
      wrapper->DropTask();
    } else {
      // Only a cancel through the handle leaves a queued wrapper behind.
      ZUN_INTERNAL_CHECK(wrapper->state() == TaskWrapper::kCancelled);
    }
    wrapper->Release();
    ++count;
  }
  LowerOutstanding(count);
}

void PoolCore::Shutdown() noexcept {
  detail::IntrusiveList<WorkerRecord> leaving;
  InterfacePtr<PoolStarter> starter;
  {
    platform::CriticalSectionLock lock(lock_);
    if (stopping_.load()) return;
    stopping_.store(true);
    while (WorkerRecord* record = TakeIdleWorker(idle_)) leaving.push_back(record);
    starter = std::move(starter_);
  }
  // Unlinked before the wake-up: a woken worker frees its record.
  while (WorkerRecord* record = leaving.pop_front()) WakeTaken(*record);
  const std::uint32_t own = IsCallingThreadWorkerOf(this) ? 1 : 0;
  if (starter) starter->WaitForWorkers(own);
  ZUN_INTERNAL_CHECK(live_.load() <= own);
  // The calling worker, when there is one, still drains the queue.
  if (!own) CancelQueued();
}

}  // namespace zun::services
