// Test helpers of the thread services and the timer: a locator that also
// serves a thread manager and a ThreadPool1, gates and tasks to order threads
// by, and the count of the process's threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/event.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"
#include "zun/system/threads.h"

namespace zun::testing {

// Serves the allocator and the tracer as TestLocator does, and the thread
// manager (0x7e948c48) and a ThreadPool1 (0x0bad44eb) when the test has set
// them. Holds no reference on either.
class ThreadServicesLocator final : public StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == IThreadManager::kIid && manager) return manager->QueryInterface(iid, out);
    if (iid == IThreadPool1::kIid && pool) return pool->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  std::uint32_t outstanding() const { return refs() + allocator.refs() + tracer.refs(); }

  // Lines that contain `text`.
  int CountLines(const std::string& text) const {
    int n = 0;
    for (const auto& line : tracer.lines()) n += line.text.find(text) != std::string::npos;
    return n;
  }

  TestAllocator allocator;
  TestTracer tracer;
  IThreadManager* manager = nullptr;
  IThreadPool1* pool = nullptr;
};

// Waits until `condition` holds. The bound only keeps a broken build from
// hanging the suite; it measures nothing.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A door that stays open once opened.
class Gate {
 public:
  void Open() { event_->Set(); }
  void Wait() { event_->Wait(platform::kInfinite); }
  bool IsOpen() { return event_->Wait(0) == platform::WaitOutcome::kSignaled; }

 private:
  std::unique_ptr<platform::Event> event_ = platform::Event::Create(true, false);
};

// A task that counts its runs, notes the thread and the context of the last
// one and runs `body`. It lives on the test's stack: the test waits for every
// run before it goes.
class TestTask final : public StackObject<ITask> {
 public:
  explicit TestTask(std::function<void()> body = {}) : body_(std::move(body)) {}
  void Run(void* context) override {
    thread_id_.store(platform::GetCurrentThreadId());
    context_.store(context);
    runs_.fetch_add(1);
    if (body_) body_();
    ended_.fetch_add(1);
  }
  int runs() const { return runs_.load(); }
  int ended() const { return ended_.load(); }
  std::uint32_t thread_id() const { return thread_id_.load(); }
  void* context() const { return context_.load(); }

 private:
  std::function<void()> body_;
  std::atomic<int> runs_{0};
  std::atomic<int> ended_{0};
  std::atomic<std::uint32_t> thread_id_{0};
  std::atomic<void*> context_{nullptr};
};

// The order in which tasks ran.
class Journal {
 public:
  void Add(int id) {
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(id);
  }
  std::vector<int> entries() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> entries_;
};

// Whether the kernel still lists thread `id` as a thread of this process.
// (Counting all of them would count the sanitizers' helper threads too.)
inline bool ThreadListed(std::uint32_t id) {
  return std::filesystem::exists("/proc/self/task/" + std::to_string(id));
}

// An initialised thread manager served by `locator`.
inline services::ThreadManager* StartManager(ThreadServicesLocator& locator,
                                             std::uint32_t maximum_threads,
                                             std::uint32_t idle_timeout = 60000) {
  services::ThreadManager* manager = nullptr;
  EXPECT_EQ(CreateObject(&locator, &manager), results::kOk);
  const ThreadManagerSettings settings{maximum_threads, idle_timeout};
  EXPECT_EQ(manager->Init(&settings), results::kOk);
  locator.manager = manager;
  return manager;
}

inline ThreadPoolParams PoolParams(std::uint32_t minimum, std::uint32_t maximum,
                                   std::uint32_t queue = 0x1000000,
                                   std::uint32_t idle_timeout = 0) {
  ThreadPoolParams params{};
  params.MinimumThreads = minimum;
  params.MaximumThreads = maximum;
  params.TasksQueueMaxLen = queue;
  params.MaxIdleTimeout = idle_timeout;
  return params;
}

}  // namespace zun::testing
