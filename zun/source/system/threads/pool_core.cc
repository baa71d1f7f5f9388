#include "zun/source/system/threads/pool_core.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/thread/spin_pause.h"
#include "zun/source/system/threads/pool_starter.h"

namespace zun::services {

struct PoolCore::Worker final : WorkerRecord {
  Worker(PoolCore* core, ITracer* tracer) noexcept : WorkerRecord(core, tracer) {
    link.worker = this;
  }

  WorkerLink link;  // on workers_
  // The claimed tasks, each with the queue's reference, stored under the
  // lock. Whoever exchanges one out (the worker, another worker, a cancel)
  // owns it.
  std::atomic<TaskWrapper*> batch[kMaxClaim] = {};
  std::uint32_t size = 0;  // the worker's own
  std::uint32_t next = 0;
  // The task it runs, for lookups under the lock.
  std::atomic<TaskWrapper*> current{nullptr};
  // Taken wrappers that lookups may still have seen: released after the
  // worker's next pass under the lock.
  TaskWrapper* held[kMaxClaim + 1] = {};
  std::uint32_t held_count = 0;
};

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
                                                    : limits.task_limit) {
  UpdateWakeable();
}

PoolCore::~PoolCore() {
  // Every worker has left (each held the core through the starter).
  ZUN_INTERNAL_CHECK(workers_.empty() && idle_.empty());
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
  UpdateWakeable();
  if (kind_ != PoolKind::kThreadProvider) task_limit_.store(limits.task_limit);
}

void PoolCore::Collect() noexcept {
  inbox_.Drain([this](TaskWrapper* wrapper) { Enqueue(wrapper); });
}

PoolCore::Found PoolCore::Find(const ITask* task) noexcept {
  Collect();
  Found found;
  for (TaskWrapper* w = queue_.front(); w; w = queue_.next(w)) {
    if (w->key() == task && w->state() == TaskWrapper::kQueued) {
      found.wrapper = w;
      return found;
    }
  }
  // A claimed or running wrapper stays valid while the lock is held: its
  // taker releases it only after its next pass under the lock.
  for (WorkerLink* l = workers_.front(); l; l = workers_.next(l)) {
    Worker& worker = *l->worker;
    for (std::uint32_t i = 0; i < worker.size; ++i) {
      TaskWrapper* w = worker.batch[i].load(std::memory_order_acquire);
      if (w && w->key() == task && w->state() == TaskWrapper::kQueued) {
        found.wrapper = w;
        found.slot = &worker.batch[i];
        return found;
      }
    }
    TaskWrapper* w = worker.current.load(std::memory_order_acquire);
    if (w && w->key() == task) {
      const TaskWrapper::State state = w->state();
      if (state == TaskWrapper::kHanded || state == TaskWrapper::kRunning) {
        found.wrapper = w;
        found.running = true;
        return found;
      }
    }
  }
  return found;
}

void PoolCore::Enqueue(TaskWrapper* wrapper) noexcept {
  if (kind_ != PoolKind::kThreadPool1) {
    queue_.push_back(wrapper);
  } else {
    // Behind the last task of the same or a higher priority. Searching from
    // the tail makes the common case (equal priorities) constant time.
    TaskWrapper* after = queue_.back();
    while (after && after->priority() < wrapper->priority()) after = queue_.prev(after);
    queue_.insert_before(after ? queue_.next(after) : queue_.front(), wrapper);
  }
  queued_.store(static_cast<std::uint32_t>(queue_.size()), std::memory_order_relaxed);
}

void PoolCore::RemoveQueued(TaskWrapper* wrapper) noexcept {
  queue_.remove(wrapper);
  queued_.store(static_cast<std::uint32_t>(queue_.size()), std::memory_order_relaxed);
}

TaskWrapper* PoolCore::MakeWrapper(ITask* task, std::int32_t priority, bool with_handle,
                                  result_t* refused) noexcept {
  if (!task) {
    *refused = results::kInvalidArgument;
    return nullptr;
  }
  if (!IncrementBelow(outstanding_, task_limit_.load(std::memory_order_relaxed))) {
    *refused = results::kInsufficientResources;
    return nullptr;
  }
  // Handles may outlive the pool, and with it the wrapper cache.
  TaskWrapper* wrapper = TaskWrapper::Create(task, priority, with_handle ? nullptr : &wrappers_);
  if (!wrapper) {
    LowerOutstanding(1);
    *refused = results::kOutOfMemory;
  }
  return wrapper;
}

template <class Hold>
bool PoolCore::Push(TaskWrapper* wrapper, Hold&& hold) noexcept {
  detail::TaskInbox::Word word = inbox_.Load();
  for (;;) {
    if (detail::TaskInbox::Closed(word)) return false;
    if (!detail::TaskInbox::Searching(word) && detail::TaskInbox::Wakeable(word)) hold();
    if (inbox_.TryPush(wrapper, &word)) return true;
  }
}

result_t PoolCore::AddTask(ITask* task, std::int32_t priority, bool if_absent,
                           ITaskHandle** handle) noexcept {
  if (handle) *handle = nullptr;
  result_t result = results::kOk;
  TaskWrapper* wrapper = MakeWrapper(task, priority, handle != nullptr, &result);
  if (!wrapper) return result;
  // The creation reference is the queue's, and the handle's is taken before
  // the task is out of reach.
  if (handle) {
    wrapper->CountAsLiveObject();
    wrapper->AddRef();
    *handle = wrapper;
  }
  // Once the task is queued, a worker may run it at once, and the task may
  // release the pool: a call that has more to do afterwards (wake a worker)
  // first holds the core and the wrapper.
  bool held = false;
  auto hold = [&] {
    if (held) return;
    held = true;
    AddRef();
    wrapper->AddRef();
  };
  if (if_absent) {
    hold();
    platform::CriticalSectionLock lock(lock_);
    if (stopping_.load()) {
      result = results::kInvalidState;
    } else if (Find(task).wrapper) {
      result = results::kFalse;
    } else {
      Enqueue(wrapper);
    }
  } else if (!Push(wrapper, hold)) {
    result = results::kInvalidState;  // the pool stops
  }
  // A searching worker takes it: nothing here may touch the pool again.
  if (result == results::kOk && !held) return results::kOk;
  if (result != results::kOk) {
    if (handle) std::exchange(*handle, nullptr)->Release();
    wrapper->Release();  // the queue's
    LowerOutstanding(1);
  } else if (!WakeForNewTasks() && TakeBack(wrapper)) {
    result = results::kInsufficientResources;
    if (handle) std::exchange(*handle, nullptr)->Release();
  }
  if (held) {
    wrapper->Release();
    Release();  // may be the pool's last reference
  }
  return result;
}

void PoolCore::AddTasks(ITask* const* tasks, std::size_t count, std::int32_t priority,
                        result_t* answers) noexcept {
  if (!ZUN_INTERNAL_CHECK(count <= kMaxBatch)) count = kMaxBatch;
  // Held for the whole batch: one of its tasks may release the pool. The
  // wrappers no searcher saw are held too, for a take-back.
  AddRef();
  TaskWrapper* held[kMaxBatch] = {};
  bool wake = false;
  for (std::size_t i = 0; i < count; ++i) {
    answers[i] = results::kOk;
    TaskWrapper* wrapper = MakeWrapper(tasks[i], priority, false, &answers[i]);
    if (!wrapper) continue;
    auto hold = [&] {
      if (held[i]) return;
      held[i] = wrapper;
      wrapper->AddRef();
      wake = true;
    };
    if (!Push(wrapper, hold)) {
      if (held[i]) std::exchange(held[i], nullptr)->Release();
      wrapper->Release();
      LowerOutstanding(1);
      answers[i] = results::kInvalidState;  // the pool stops
    }
  }
  if (wake && !WakeForNewTasks()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (held[i] && TakeBack(held[i])) answers[i] = results::kInsufficientResources;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (held[i]) held[i]->Release();
  }
  Release();  // may be the pool's last reference
}

bool PoolCore::WakeOrCountNewWorker(WorkerRecord** woken,
                                    InterfacePtr<PoolStarter>* starter) noexcept {
  if (stopping_.load()) return false;
  if (WorkerRecord* record = TakeIdleWorker(idle_)) {
    // Counted as searching before its wake-up, so that the next producers
    // leave the task to it.
    record->searching = true;
    AddSearching(1);
    UpdateWakeable();
    *woken = record;
    return true;
  }
  if (!IncrementBelow(live_, limits_.maximum_threads)) return false;
  UpdateWakeable();
  *starter = starter_;
  return true;
}

bool PoolCore::WakeForNewTasks() noexcept {
  WorkerRecord* woken = nullptr;
  InterfacePtr<PoolStarter> starter;
  {
    platform::CriticalSectionLock lock(lock_);
    // A worker that started to search meanwhile finds the tasks.
    if (searching_ != 0 || !WakeOrCountNewWorker(&woken, &starter)) return true;
  }
  if (woken) {
    WakeTaken(*woken);
    return true;
  }
  if (Succeeded(starter->StartWorker())) return true;
  ThreadStartFailed();
  return false;
}

bool PoolCore::UpdateWakeable() noexcept {
  return inbox_.SetWakeable(!idle_.empty() || live_.load() < limits_.maximum_threads);
}

void PoolCore::AddSearching(int delta) noexcept {
  const bool before = searching_ != 0;
  searching_ += delta;
  if ((searching_ != 0) != before) inbox_.SetSearching(searching_ != 0);
}

bool PoolCore::TakeBack(TaskWrapper* wrapper) noexcept {
  {
    platform::CriticalSectionLock lock(lock_);
    // With no worker live, nothing has claimed the wrapper: it is queued,
    // or it has run already.
    if (live_.load() != 0) return false;
    Collect();
    if (!wrapper->TryCancel()) return false;
    RemoveQueued(wrapper);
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
    UpdateWakeable();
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
      UpdateWakeable();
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
    UpdateWakeable();
  }
  LowerReservationWait();
}

void PoolCore::RunWorker() noexcept {
  LowerReservationWait();
  Worker worker(this, tracer_.get());
  {
    platform::CriticalSectionLock lock(lock_);
    workers_.push_back(&worker.link);
    ++running_workers_;
  }
  ThreadProcedure(worker);
  bool stranded = false;
  {
    platform::CriticalSectionLock lock(lock_);
    workers_.remove(&worker.link);
    if (!worker.counted_out) {
      // Its context could not be installed. When no worker is left, nothing
      // would ever run the queued tasks (and their waiters would wait for
      // ever).
      live_.fetch_sub(1);
      --running_workers_;
      UpdateWakeable();
      Collect();
      stranded = live_.load() == 0 && !queue_.empty();
    }
  }
  ZUN_INTERNAL_CHECK(worker.next == worker.size);
  for (std::uint32_t i = 0; i < worker.held_count; ++i) worker.held[i]->Release();
  if (stranded) CancelQueued();
}

void PoolCore::CountOut(WorkerRecord& record) noexcept {
  live_.fetch_sub(1);
  --running_workers_;
  UpdateWakeable();
  record.counted_out = true;
  record.command = WorkerCommand::kReturn;
}

result_t PoolCore::InstallContext(WorkerRecord& record) noexcept {
  return InstallContextGenerator(record, generator_);
}

bool PoolCore::Start(Worker& worker, TaskWrapper* wrapper) noexcept {
  worker.held[worker.held_count++] = wrapper;
  if (!wrapper->TryHand()) return false;
  worker.current.store(wrapper, std::memory_order_release);
  worker.task = wrapper;
  worker.command = WorkerCommand::kRunTask;
  return true;
}

PoolCore::Next PoolCore::TakeNext(Worker& worker, bool may_search,
                                  detail::IntrusiveList<TaskWrapper>* skipped,
                                  WorkerRecord** woken,
                                  InterfacePtr<PoolStarter>* starter) noexcept {
  // A searcher stops searching before it looks: a producer that still saw it
  // searching pushed before the look below, and one that did not wakes a
  // worker itself. (It searches on below when it finds nothing.)
  const bool was_searching = std::exchange(worker.searching, false);
  if (was_searching) AddSearching(-1);
  Collect();
  // A fair share of the queue, so that the other workers find theirs.
  // Shared out as if the pool had all the workers it may have, so that a
  // growing pool starts workers rather than queueing behind one.
  const std::uint32_t live =
      std::max<std::uint32_t>({live_.load(), limits_.maximum_threads, 1});
  const std::uint32_t share =
      std::min<std::uint32_t>(kMaxClaim, (static_cast<std::uint32_t>(queue_.size()) + live - 1) / live);
  std::uint32_t claimed = 0;
  while (claimed < share) {
    TaskWrapper* wrapper = queue_.pop_front();
    worker.batch[claimed++].store(wrapper, std::memory_order_release);
  }
  worker.size = claimed;
  worker.next = 0;
  queued_.store(static_cast<std::uint32_t>(queue_.size()), std::memory_order_relaxed);
  if (claimed != 0) {
    // More tasks wait (here or in the batch) and no one looks for them: call
    // the next worker.
    if ((claimed > 1 || !queue_.empty()) && searching_ == 0) {
      WakeOrCountNewWorker(woken, starter);
    }
    return Next::kClaimed;
  }
  // Nothing queued: a task that another worker claimed and has not started
  // (that worker may be held up by a long task).
  bool started = false;
  for (WorkerLink* l = workers_.front(); l; l = workers_.next(l)) {
    Worker& other = *l->worker;
    for (std::uint32_t i = 0; i < other.size; ++i) {
      if (started) {
        // More wait there: call the next worker, as for a claim.
        if (other.batch[i].load(std::memory_order_relaxed) && searching_ == 0) {
          WakeOrCountNewWorker(woken, starter);
        }
        if (other.batch[i].load(std::memory_order_relaxed)) return Next::kChosen;
        continue;
      }
      TaskWrapper* wrapper = other.batch[i].exchange(nullptr, std::memory_order_acq_rel);
      if (!wrapper) continue;
      if (Start(worker, wrapper)) {
        started = true;
        continue;
      }
      --worker.held_count;
      skipped->push_back(wrapper);  // cancelled through its handle
    }
  }
  if (started) return Next::kChosen;
  if (stopping_.load() ||
      (kind_ == PoolKind::kThreadProvider && running_workers_ > limits_.minimum_threads)) {
    // A provider keeps only its reservation.
    CountOut(worker);
    return Next::kChosen;
  }
  // A few searchers are enough to take what comes; more would only queue
  // up on the lock.
  if (may_search && (was_searching || searching_ < kMaxSearching)) {
    worker.searching = true;
    AddSearching(1);
    return Next::kSearch;
  }
  worker.idle_state.store(kIdle);
  idle_.push_front(&worker);
  if (UpdateWakeable()) {
    // Pushed after the look above, by producers that saw no worker to call:
    // this one takes them.
    idle_.remove(&worker);
    worker.idle_state.store(kTakenOff);
    UpdateWakeable();
    return TakeNext(worker, false, skipped, woken, starter);
  }
  if (kind_ == PoolKind::kThreadProvider || running_workers_ <= limits_.minimum_threads) {
    worker.command = WorkerCommand::kWait;
  } else {
    worker.command = WorkerCommand::kWaitWithTimeout;
    worker.timeout = limits_.idle_timeout;
  }
  return Next::kChosen;
}

bool PoolCore::SearchUntil(std::chrono::steady_clock::time_point until) const noexcept {
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (inbox_.HasPushes() || queued_.load(std::memory_order_relaxed) != 0 ||
          stopping_.load(std::memory_order_relaxed)) {
        return true;
      }
      platform::SpinPause();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

void PoolCore::TaskFinished(WorkerRecord& record) noexcept {
  Worker& worker = static_cast<Worker&>(record);
  if (worker.task) {
    worker.task = nullptr;
    worker.current.store(nullptr, std::memory_order_release);
    LowerOutstanding(1);
  }
  bool may_search = true;
  std::chrono::steady_clock::time_point until{};
  for (;;) {
    // The rest of the batch, without the lock.
    while (worker.next < worker.size) {
      TaskWrapper* wrapper =
          worker.batch[worker.next++].exchange(nullptr, std::memory_order_acq_rel);
      if (!wrapper) continue;  // taken by another worker, or cancelled
      if (Start(worker, wrapper)) return;
      LowerOutstanding(1);  // cancelled through its handle
    }

    detail::IntrusiveList<TaskWrapper> skipped;
    TaskWrapper* held[kMaxClaim + 1];
    std::uint32_t held_count;
    WorkerRecord* woken = nullptr;
    InterfacePtr<PoolStarter> starter;
    Next next;
    {
      platform::CriticalSectionLock lock(lock_);
      held_count = std::exchange(worker.held_count, 0);
      std::copy(worker.held, worker.held + held_count, held);
      next = TakeNext(worker, may_search, &skipped, &woken, &starter);
    }
    // Released outside the lock: a task's destructor may call back.
    for (std::uint32_t i = 0; i < held_count; ++i) held[i]->Release();
    const std::uint32_t done = static_cast<std::uint32_t>(skipped.size());
    while (TaskWrapper* wrapper = skipped.pop_front()) wrapper->Release();
    LowerOutstanding(done);
    if (woken) WakeTaken(*woken);
    if (starter && Failed(starter->StartWorker())) ThreadStartFailed();
    if (next == Next::kClaimed) continue;
    if (next == Next::kChosen) return;

    if (until == std::chrono::steady_clock::time_point{}) {
      until = std::chrono::steady_clock::now() + detail::kWakeSpin;
    }
    if (SearchUntil(until)) continue;
    may_search = false;
  }
}

void PoolCore::Woken(WorkerRecord& record) noexcept {
  // Woken to look for a task, or because the pool stops: the next step
  // finds out which.
  record.command = WorkerCommand::kTaskFinished;
}

void PoolCore::IdleTimeout(WorkerRecord& record) noexcept {
  platform::CriticalSectionLock lock(lock_);
  if (stopping_.load() || running_workers_ > limits_.minimum_threads) {
    int expected = kIdle;
    if (record.idle_state.compare_exchange_strong(expected, kTakenOff)) {
      idle_.remove(&record);
      CountOut(record);  // updates the inbox's mark
      return;
    }
    // It is being woken: the wake-up follows.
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
  // Tasks are often short: a brief spin spares the sleep and its wake-up.
  const auto until = std::chrono::steady_clock::now() + detail::kWakeSpin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (outstanding_.load(std::memory_order_acquire) <= own) return results::kOk;
      platform::SpinPause();
    }
  } while (std::chrono::steady_clock::now() < until);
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
    wrapper = Find(task).wrapper;
    if (wrapper) wrapper->AddRef();
  }
  if (!wrapper) return results::kOk;
  const result_t result = wrapper->Wait();
  wrapper->Release();
  return result;
}

result_t PoolCore::CancelTask(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  Found found;
  {
    platform::CriticalSectionLock lock(lock_);
    found = Find(task);
    if (!found.wrapper || found.running) return results::kFalse;
    if (found.slot) {
      // Claimed: it is ours once taken out of the claim, unless its worker
      // took it first.
      if (found.slot->exchange(nullptr, std::memory_order_acq_rel) != found.wrapper) {
        return results::kFalse;
      }
    } else {
      if (!found.wrapper->TryCancel()) return results::kFalse;
      RemoveQueued(found.wrapper);
    }
  }
  // A claimed one may have been cancelled through its handle meanwhile: it
  // is settled all the same.
  const bool cancelled = !found.slot || found.wrapper->TryCancel();
  if (cancelled) found.wrapper->DropTask();
  found.wrapper->Release();
  LowerOutstanding(1);
  return cancelled ? results::kOk : results::kFalse;
}

std::uint32_t PoolCore::GetTaskState(ITask* task) noexcept {
  platform::CriticalSectionLock lock(lock_);
  const Found found = Find(task);
  if (!found.wrapper) return task_states::kAbsent;
  return found.running ? task_states::kRunning : task_states::kQueued;
}

void PoolCore::CancelQueued() noexcept {
  detail::IntrusiveList<TaskWrapper> taken;
  {
    platform::CriticalSectionLock lock(lock_);
    Collect();
    taken.splice_back(queue_);
    queued_.store(0, std::memory_order_relaxed);
    for (WorkerLink* l = workers_.front(); l; l = workers_.next(l)) {
      Worker& worker = *l->worker;
      for (std::uint32_t i = 0; i < worker.size; ++i) {
        if (TaskWrapper* w = worker.batch[i].exchange(nullptr, std::memory_order_acq_rel)) {
          taken.push_back(w);
        }
      }
    }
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
    // Later pushes fail; what came before is queued like any task.
    inbox_.Close([this](TaskWrapper* wrapper) { Enqueue(wrapper); });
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
