// ThreadPool1 against boost::asio::thread_pool and oneTBB (task_arena's
// enqueue, whose tasks all go to its workers as a ThreadPool1's do; and, as
// a reference only, task_group, whose waiting producer runs most of its own
// tasks without a hand-off), eight workers each: throughput of empty tasks
// and of 1 us tasks from 1 and from 8 producer threads (a batch of 1,000
// tasks per producer and iteration, then a wait until that producer's tasks
// have run), and the latency from submitting one task to its start on an
// idle pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#if ZUN_BENCH_HAVE_TBB
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#endif

#include "bench/managed_locator.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_pool1.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorkers = 8;
constexpr int kBatch = 1000;

// Spins for about `ns` nanoseconds: the "1 us task".
void Work(std::int64_t ns) {
  if (ns == 0) return;
  const auto until = Clock::now() + std::chrono::nanoseconds(ns);
  while (Clock::now() < until) {
  }
}

// One ThreadPool1 of kWorkers workers that stay, on its own manager.
class ZunPool {
 public:
  ZunPool() : locator_(64) {
    zun::CreateInstance<zun::services::ThreadPool1>(&locator_, zun::IThreadPool1::kIid,
                                                    pool_.OutVoid());
    zun::ThreadPoolParams params{};
    params.MinimumThreads = kWorkers;
    params.MaximumThreads = kWorkers;
    params.TasksQueueMaxLen = 0x1000000;
    params.MaxIdleTimeout = 60000;
    pool_->Init(&params, nullptr);
  }
  zun::IThreadPool1* pool() { return pool_.get(); }

 private:
  bench::ManagedLocator locator_;
  zun::InterfacePtr<zun::IThreadPool1> pool_;
};

std::unique_ptr<ZunPool> g_zun;
std::unique_ptr<boost::asio::thread_pool> g_asio;
#if ZUN_BENCH_HAVE_TBB
std::unique_ptr<oneapi::tbb::task_arena> g_arena;
#endif

// Counts tasks still to run; the producer sleeps until it reaches 0.
class Outstanding {
 public:
  void Add(int n) { count_.fetch_add(n, std::memory_order_relaxed); }
  void Done() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) count_.notify_all();
  }
  void Wait() {
    for (int v = count_.load(std::memory_order_acquire); v != 0;
         v = count_.load(std::memory_order_acquire)) {
      count_.wait(v);
    }
  }

 private:
  std::atomic<int> count_{0};
};

// A task with its own reference count and its producer's count of tasks
// still to run (one of each per producer, so producers share neither).
class SpinTask final : public zun::testing::StackObject<zun::ITask> {
 public:
  SpinTask(std::int64_t ns, Outstanding& outstanding) : ns_(ns), outstanding_(outstanding) {}
  void Run(void*) override {
    Work(ns_);
    outstanding_.Done();
  }

 private:
  std::int64_t ns_;
  Outstanding& outstanding_;
};

void SetUpZun(const benchmark::State&) { g_zun = std::make_unique<ZunPool>(); }
void TearDownZun(const benchmark::State&) { g_zun.reset(); }
void SetUpAsio(const benchmark::State&) {
  g_asio = std::make_unique<boost::asio::thread_pool>(kWorkers);
}
void TearDownAsio(const benchmark::State&) {
  g_asio->join();
  g_asio.reset();
}

// Each producer waits for its own tasks only, as with the peers (the
// pool's WaitForAllTasks would wait for every producer's).
void BM_ThreadPool1Throughput(benchmark::State& state) {
  Outstanding outstanding;
  SpinTask task(state.range(0), outstanding);
  zun::IThreadPool1* pool = g_zun->pool();
  for (auto _ : state) {
    outstanding.Add(kBatch);
    for (int i = 0; i < kBatch; ++i) pool->AddTask(&task, 0);
    outstanding.Wait();
  }
  // The pool lets go of the task after its last run returns.
  while (task.refs() != 0) std::this_thread::yield();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AsioThroughput(benchmark::State& state) {
  const std::int64_t ns = state.range(0);
  Outstanding outstanding;
  for (auto _ : state) {
    outstanding.Add(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      boost::asio::post(*g_asio, [&outstanding, ns] {
        Work(ns);
        outstanding.Done();
      });
    }
    outstanding.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

#if ZUN_BENCH_HAVE_TBB
void SetUpTbb(const benchmark::State&) {
  g_arena = std::make_unique<oneapi::tbb::task_arena>(kWorkers);
  g_arena->initialize();
}
void TearDownTbb(const benchmark::State&) { g_arena.reset(); }

// A reference, not a like-for-like peer: the producer enters the arena to
// submit and to wait, and (as TBB does) runs most of the group's tasks
// itself while it waits, with no hand-off to a worker; each producer waits
// for its own group only.
void BM_TbbThroughput(benchmark::State& state) {
  const std::int64_t ns = state.range(0);
  oneapi::tbb::task_group group;
  for (auto _ : state) {
    g_arena->execute([&] {
      for (int i = 0; i < kBatch; ++i) group.run([ns] { Work(ns); });
      group.wait();
    });
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The same tasks enqueued into the arena from outside it: the producer
// never runs them, so every task crosses to a worker, as in a ThreadPool1.
void BM_TbbEnqueueThroughput(benchmark::State& state) {
  const std::int64_t ns = state.range(0);
  Outstanding outstanding;
  for (auto _ : state) {
    outstanding.Add(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      g_arena->enqueue([&outstanding, ns] {
        Work(ns);
        outstanding.Done();
      });
    }
    outstanding.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
#endif

#define ZUN_THROUGHPUT(bench, setup, teardown) \
  BENCHMARK(bench)                             \
      ->ArgName("task_ns")                     \
      ->Arg(0)                                 \
      ->Arg(1000)                              \
      ->Setup(setup)                           \
      ->Teardown(teardown)                     \
      ->UseRealTime()                          \
      ->Threads(1)                             \
      ->Threads(8)

ZUN_THROUGHPUT(BM_ThreadPool1Throughput, SetUpZun, TearDownZun);
ZUN_THROUGHPUT(BM_AsioThroughput, SetUpAsio, TearDownAsio);
#if ZUN_BENCH_HAVE_TBB
ZUN_THROUGHPUT(BM_TbbThroughput, SetUpTbb, TearDownTbb);
ZUN_THROUGHPUT(BM_TbbEnqueueThroughput, SetUpTbb, TearDownTbb);
#endif

// Submission to start, one task at a time on an idle pool: the mean as the
// time, the median as the counter start_p50_us.
class StartTimes {
 public:
  void Add(Clock::time_point submitted, Clock::time_point started, benchmark::State& state) {
    const double s = std::chrono::duration<double>(started - submitted).count();
    state.SetIterationTime(s);
    samples_.push_back(s * 1e6);
  }
  void Report(benchmark::State& state) {
    if (samples_.empty()) return;
    std::nth_element(samples_.begin(), samples_.begin() + samples_.size() / 2, samples_.end());
    state.counters["start_p50_us"] = samples_[samples_.size() / 2];
  }

 private:
  std::vector<double> samples_;
};

class StampTask final : public zun::testing::StackObject<zun::ITask> {
 public:
  void Run(void*) override { started = Clock::now(); }
  Clock::time_point started;
};

void BM_ThreadPool1StartLatency(benchmark::State& state) {
  ZunPool zun;
  StampTask task;
  StartTimes times;
  for (auto _ : state) {
    const auto submitted = Clock::now();
    zun.pool()->AddTask(&task, 0);
    zun.pool()->WaitForAllTasks();
    times.Add(submitted, task.started, state);
  }
  times.Report(state);
}
BENCHMARK(BM_ThreadPool1StartLatency)->UseManualTime();

void BM_AsioStartLatency(benchmark::State& state) {
  boost::asio::thread_pool pool(kWorkers);
  StartTimes times;
  for (auto _ : state) {
    Clock::time_point started;
    Outstanding outstanding;
    outstanding.Add(1);
    const auto submitted = Clock::now();
    boost::asio::post(pool, [&] {
      started = Clock::now();
      outstanding.Done();
    });
    outstanding.Wait();
    times.Add(submitted, started, state);
  }
  times.Report(state);
  pool.join();
}
BENCHMARK(BM_AsioStartLatency)->UseManualTime();

#if ZUN_BENCH_HAVE_TBB
// Waited for from outside the arena, so that a worker (not the producer)
// runs the task, as in the other two.
void BM_TbbStartLatency(benchmark::State& state) {
  oneapi::tbb::task_arena arena(kWorkers);
  StartTimes times;
  for (auto _ : state) {
    Clock::time_point started;
    Outstanding outstanding;
    outstanding.Add(1);
    const auto submitted = Clock::now();
    arena.enqueue([&] {
      started = Clock::now();
      outstanding.Done();
    });
    outstanding.Wait();
    times.Add(submitted, started, state);
  }
  times.Report(state);
}
BENCHMARK(BM_TbbStartLatency)->UseManualTime();
#endif

}  // namespace
