/*
 * Runs a worker's loop and holds the helpers with which owners pass it work. ThreadProcedure puts
 * the record at the head of the thread's chain, installs the context, then carries out
 * record.command until it reads kReturn, with the owner choosing each next step. On the owner's
 * side a parked worker is taken with TakeIdleWorker and then woken once, through HandOver or
 * WakeTaken. The compare-exchanges on idle_state hold both sides to that order.
 */
#include "zun/source/system/threads/worker.h"

#include <utility>

#include "platform/check/internal_check.h"
#include "platform/sync/waitable.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::services {
namespace {

// The innermost worker running on this thread.
thread_local WorkerRecord* t_current_worker = nullptr;

// Both fields are cleared before the generator is called, so the record no longer refers to the
// context even when DestroyContext throws.
void RemoveContext(WorkerRecord& record) noexcept {
  IThreadContextGenerator* generator = std::exchange(record.generator, nullptr);
  void* context = std::exchange(record.context, nullptr);
  if (!generator) return;
  try {
    generator->DestroyContext(context);
  } catch (...) {
    ZUN_TRACE_ERROR(record.tracer)
        << record.owner->ClassName() << "\tThreadProcedure cannot remove the context of the thread";
  }
}

void RunHandedTask(WorkerRecord& record) noexcept {
  const char* name = record.owner->ClassName();
  if (ZUN_INTERNAL_CHECK(record.task != nullptr)) {
    if (Failed(record.task->Run(record.context))) {
      ZUN_TRACE_ERROR(record.tracer)
          << name << "\tThreadProcedure caught an exception from the runnable task";
    }
  }
  // Set before the owner is asked: if the owner left the command alone, the loop would ask it
  // again instead of running the task twice.
  record.command = WorkerCommand::kTaskFinished;
  record.owner->TaskFinished(record);
}

}  // namespace

void ThreadProcedure(WorkerRecord& record) noexcept {
  WorkerOwner* owner = record.owner;
  record.outer = std::exchange(t_current_worker, &record);
  if (Failed(owner->InstallContext(record))) {
    ZUN_TRACE_ERROR(record.tracer)
        << owner->ClassName() << "\tThread procedure of a new thread cannot be initialized.";
  } else {
    while (record.command != WorkerCommand::kReturn) {
      switch (record.command) {
        case WorkerCommand::kWait:
          record.wake.Wait(platform::kInfinite);
          owner->Woken(record);
          break;
        case WorkerCommand::kWaitWithTimeout:
          if (record.wake.Wait(record.timeout)) {
            owner->Woken(record);
          } else {
            owner->IdleTimeout(record);
          }
          break;
        case WorkerCommand::kRunTask:
          RunHandedTask(record);
          break;
        case WorkerCommand::kTaskFinished:
          owner->TaskFinished(record);
          break;
        default:
          ZUN_INTERNAL_CHECK_FAILED();
          record.command = WorkerCommand::kReturn;
          break;
      }
    }
  }
  // Each field holds a reference while set, so a worker leaving with one of them filled would keep
  // that wrapper alive.
  ZUN_INTERNAL_CHECK(record.task == nullptr && record.handed == nullptr);
  RemoveContext(record);
  t_current_worker = record.outer;
}

bool IsCallingThreadWorkerOf(const WorkerOwner* owner) noexcept {
  // A pool's worker runs inside a manager's task, so walking outwards finds both: the answer is
  // true for the pool and for the manager.
  for (const WorkerRecord* r = t_current_worker; r; r = r->outer) {
    if (r->owner == owner) return true;
  }
  return false;
}

bool IsCallingThreadRunningTaskOf(const WorkerOwner* owner) noexcept {
  for (const WorkerRecord* r = t_current_worker; r; r = r->outer) {
    // The innermost record of this owner decides; records of the same owner further out are not
    // consulted.
    if (r->owner == owner) return r->task != nullptr && r->task->RunsOnCallingThread();
  }
  return false;
}

result_t InstallContextGenerator(WorkerRecord& record,
                                 IThreadContextGenerator* generator) noexcept {
  // With the same generator the present context stays, so successive tasks share it.
  if (generator == record.generator) return results::kOk;
  RemoveContext(record);
  if (!generator) return results::kOk;
  void* context = nullptr;
  result_t r;
  try {
    r = generator->CreateContext(&context);
  } catch (...) {
    ZUN_TRACE_ERROR(record.tracer)
        << record.owner->ClassName()
        << "\tThreadProcedure cannot install new context generator for the thread";
    return results::kUnexpected;
  }
  // The former context is already gone here, so after a failure the record has neither generator
  // nor context.
  if (Failed(r)) return r;
  record.generator = generator;
  record.context = context;
  return results::kOk;
}

WorkerRecord* TakeIdleWorker(detail::IntrusiveList<WorkerRecord>& idle) noexcept {
  while (WorkerRecord* record = idle.pop_front()) {
    int expected = kIdle;
    if (record->idle_state.compare_exchange_strong(expected, kHanded)) return record;
    // It took itself off meanwhile; it is leaving.
  }
  return nullptr;
}

void HandOver(WorkerRecord& record, TaskWrapper* wrapper) noexcept {
  wrapper->AddRef();
  if (!wrapper->TryHand()) ZUN_INTERNAL_CHECK_FAILED();
  // Written before the signal is set, because the worker reads it once it wakes.
  record.handed = wrapper;
  WakeTaken(record);
}

void WakeTaken(WorkerRecord& record) noexcept {
  int expected = kHanded;
  if (!record.idle_state.compare_exchange_strong(expected, kWoken)) ZUN_INTERNAL_CHECK_FAILED();
  record.wake.Set();
}

bool IncrementBelow(std::atomic<std::uint32_t>& counter, std::uint32_t limit) noexcept {
  std::uint32_t value = counter.load(std::memory_order_relaxed);
  while (value < limit) {
    // A failed exchange reloads value, so the limit is tested again. With a limit of 8 and two
    // callers at 7, one raises it to 8 and the other gets false.
    if (counter.compare_exchange_weak(value, value + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

}  // namespace zun::services
