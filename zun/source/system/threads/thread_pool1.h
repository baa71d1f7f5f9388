// ThreadPool1 (class 0x1b494082): the priority pool every component can
// create, on the thread manager that its service locator serves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zun/rtl/object.h"
#include "zun/source/system/threads/pool_core.h"
#include "zun/system/shutdown.h"
#include "zun/system/threads.h"

namespace zun::services {

class ThreadPool1 final
    : public ServiceObject<ThreadPool1, IThreadPool1, IShutdown, IThreadPool1Construct> {
 public:
  static constexpr clsid_t kClassId = class_ids::kThreadPool1;

  explicit ThreadPool1(IServiceLocator* locator) : ServiceObject(locator) {}
  ~ThreadPool1();

  // IThreadPool1
  result_t Init(const ThreadPoolParams* params,
                IThreadContextGenerator* generator) noexcept override;
  result_t GetParams(ThreadPoolParams* out) noexcept override;
  result_t SetParams(const ThreadPoolParams* params) noexcept override;
  result_t AddTask(ITask* task, std::int32_t priority) noexcept override;
  result_t AddTaskIfAbsent(ITask* task, std::int32_t priority) noexcept override;
  result_t WaitForTask(ITask* task) noexcept override;
  result_t CancelTask(ITask* task) noexcept override;
  result_t GetTaskState(ITask* task, std::uint32_t* state) noexcept override;
  result_t WaitForAllTasks() noexcept override;
  result_t CancelAllTasks() noexcept override;

  // IShutdown
  result_t Shutdown() noexcept override;

  // IThreadPool1Construct: Init with the default per-thread context.
  result_t Init(const ThreadPoolParams* params) noexcept override;

  // As AddTasksToPool.
  void AddTasks(ITask* const* tasks, std::size_t count, std::int32_t priority,
                result_t* answers) noexcept;

  // The pool's parameters, checked: 0x80000046 for what a pool refuses.
  static result_t LimitsFromParams(const ThreadPoolParams& params, PoolLimits* limits) noexcept;

 private:
  enum State : int { kCreated = 0, kInitialising = 1, kRunning = 2, kFailed = 3 };

  // The core once running, else null.
  PoolCore* running_core() const noexcept {
    return state_.load(std::memory_order_acquire) == kRunning ? core_.get() : nullptr;
  }

  std::atomic<int> state_{kCreated};
  // Written only while initialising, read after the state says running.
  PoolLimits limits_;
  std::atomic<std::uint32_t> priority_{0};
  InterfacePtr<IThreadManager> manager_;
  InterfacePtr<PoolCore> core_;
};

// Adds `count` tasks at `priority` as `pool`->AddTask would add each, with
// one wake-up for them all when `pool` is a ThreadPool1 of this module (any
// other pool gets one AddTask per task). answers[i] receives task i's
// answer.
void AddTasksToPool(IThreadPool1* pool, ITask* const* tasks, std::size_t count,
                    std::int32_t priority, result_t* answers) noexcept;

}  // namespace zun::services
