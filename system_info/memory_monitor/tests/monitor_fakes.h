// Stand-ins for the memory monitor's services and for the process it
// samples: a timer that only records, an uptime service, a memory cache that
// counts shrinks, and a process whose times and working set the test sets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "system_info/memory_monitor/memory_monitor.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/memory_cache.h"

namespace zun::system_info::testing {

using zun::testing::StackObject;

// The process the fake system reports. Times in ms; one test at a time.
struct FakeProcess {
  std::uint64_t now = 1000;
  std::int64_t cpu_ms = 0;  // kernel + user
  std::uint64_t working_set = 8u << 20;
  std::uint32_t processors = 1;
  bool fail_query = false;
  int empties = 0;
};
FakeProcess& Process();

// The fake system over Process(); `with_query` false: the library lacks the
// query.
MonitorSystem FakeSystem(bool with_query = true);

class RecordingTimer final : public StackObject<ITimer> {
 public:
  result_t Set(ITask*, duration_t) override { return results::kNotImplemented; }
  result_t SetRange(ITask*, duration_t, duration_t) override { return results::kNotImplemented; }
  result_t SetPeriodic(ITask* task, duration_t period) override {
    if (fail_set) return results::kInvalidState;
    task_ = task;
    period_ = period;
    ++sets_;
    return results::kOk;
  }
  result_t Cancel(ITask*) override { return results::kOk; }
  result_t CancelAndWait(ITask*) override {
    ++cancels_;
    task_ = nullptr;
    return results::kOk;
  }
  ITask* task() const { return task_; }
  duration_t period() const { return period_; }
  int sets() const { return sets_; }
  int cancels() const { return cancels_; }
  bool fail_set = false;

 private:
  ITask* task_ = nullptr;
  duration_t period_ = 0;
  int sets_ = 0;
  int cancels_ = 0;
};

class FakeUptime final : public StackObject<ISystemUptime> {
 public:
  result_t GetTimeSinceStart(std::uint64_t* t) override { return *t = start_ms * 10000, 0; }
  result_t GetTimeSinceResume(std::uint64_t* t) override { return *t = resume_ms * 10000, 0; }
  std::uint64_t start_ms = 3600000;
  std::uint64_t resume_ms = 0;
};

class CountingCache final : public StackObject<IMemoryCacheManager> {
 public:
  result_t CreateCachedSource(const CachedSourceParams*, IIO*, ICachedSource**) override {
    return results::kNotImplemented;
  }
  result_t ShrinkUsedMemory() override { return ++shrinks, results::kOk; }
  int shrinks = 0;
};

// Serves the allocator, the tracer and whichever fakes are switched on.
class MonitorLocator final : public StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == ITimer::kIid && timer) return timer->QueryInterface(iid, out);
    if (iid == ISystemUptime::kIid && serve_uptime) return uptime.QueryInterface(iid, out);
    if (iid == IMemoryCacheManager::kIid && serve_cache) return cache.QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  ITimer* timer = nullptr;
  FakeUptime uptime;
  CountingCache cache;
  bool serve_uptime = true;
  bool serve_cache = true;
};

}  // namespace zun::system_info::testing
