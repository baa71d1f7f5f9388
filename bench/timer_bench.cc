// The timer against boost::asio::steady_timer: the cost of a Set and a
// Cancel of one task (100,000 pairs), and how late timers fire, 1,000 per
// iteration all due within the same 100 ms (mean, 99th percentile, worst and
// least lateness over every timer of every iteration, in microseconds, as
// counters; a negative least is a run that started early). Both sides stamp
// a timer's due time just before arming it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "bench/managed_locator.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/timer/timer_factory.h"
#include "zun/system/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 100000;
constexpr int kTimers = 1000;

// A timer of class 0x002849bc (its own ThreadPool1) on its own manager.
class ZunTimer {
 public:
  ZunTimer() : locator_(256) {
    zun::IObjectFactory* factory = nullptr;
    zun::services::GetTimerFactory(zun::class_ids::kTimer, &factory);
    factory->CreateInstance(&locator_, zun::ITimer::kIid, timer_.OutVoid());
  }
  zun::ITimer* timer() { return timer_.get(); }

 private:
  bench::ManagedLocator locator_;
  zun::InterfacePtr<zun::ITimer> timer_;
};

class NoTask final : public zun::testing::StackObject<zun::ITask> {
 public:
  void Run(void*) override {}
};

void BM_TimerSetCancel(benchmark::State& state) {
  ZunTimer zun;
  NoTask task;
  for (auto _ : state) {
    zun.timer()->Set(&task, 60000);
    zun.timer()->Cancel(&task);
  }
}
BENCHMARK(BM_TimerSetCancel)->Iterations(kPairs);

// The timer is armed and cancelled by this thread while an io_context
// thread runs the (aborted) handlers.
void BM_AsioSteadyTimerSetCancel(benchmark::State& state) {
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  boost::asio::steady_timer timer(io);
  for (auto _ : state) {
    timer.expires_after(std::chrono::seconds(60));
    timer.async_wait([](const boost::system::error_code&) {});
    timer.cancel();
  }
  guard.reset();
  runner.join();
}
BENCHMARK(BM_AsioSteadyTimerSetCancel)->Iterations(kPairs);

// Lateness of each run against its due time, in microseconds.
class Lateness {
 public:
  // Room for every sample of the run: a reallocation under the lock would
  // hold up every run that falls due meanwhile.
  explicit Lateness(std::size_t samples) { samples_.reserve(samples); }
  void Add(Clock::time_point due) {
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - due).count();
    std::lock_guard<std::mutex> lock(mutex_);
    samples_.push_back(us);
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
  }
  void Report(benchmark::State& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::sort(samples_.begin(), samples_.end());
    double sum = 0;
    for (double s : samples_) sum += s;
    state.counters["late_mean_us"] = sum / samples_.size();
    state.counters["late_p50_us"] = samples_[samples_.size() / 2];
    state.counters["late_p99_us"] = samples_[samples_.size() * 99 / 100];
    state.counters["late_max_us"] = samples_.back();
    state.counters["late_min_us"] = samples_.front();
  }

 private:
  std::mutex mutex_;
  std::vector<double> samples_;
};

// Delays of the 1,000 timers: spread over 100 ms to 200 ms.
std::chrono::microseconds DelayOf(int i) {
  return std::chrono::milliseconds(100) + std::chrono::microseconds(i * 100000 / kTimers);
}

class DueTask final : public zun::testing::StackObject<zun::ITask> {
 public:
  void Run(void*) override { lateness->Add(due); }
  Clock::time_point due;
  Lateness* lateness = nullptr;
};

constexpr int kLatenessIterations = 3;

void BM_TimerLateness(benchmark::State& state) {
  ZunTimer zun;
  Lateness lateness(static_cast<std::size_t>(kTimers) * kLatenessIterations);
  std::size_t expected = 0;
  for (auto _ : state) {
    expected += kTimers;
    std::vector<DueTask> tasks(kTimers);
    const auto start = Clock::now();
    for (int i = 0; i < kTimers; ++i) {
      const auto delay = DelayOf(i);
      tasks[i].lateness = &lateness;
      // Delays are whole milliseconds: a run is due that long after its Set.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
      tasks[i].due = Clock::now() + ms;
      zun.timer()->Set(&tasks[i], static_cast<zun::duration_t>(ms.count()));
    }
    while (lateness.size() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Every run has handed its task back before the tasks go.
    for (auto& task : tasks) zun.timer()->CancelAndWait(&task);
  }
  lateness.Report(state);
}
BENCHMARK(BM_TimerLateness)
    ->Iterations(kLatenessIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// `whole_ms`: each delay cut to whole milliseconds, as the timer takes
// them, so that ten timers fall due together, as in BM_TimerLateness.
void AsioSteadyTimerLateness(benchmark::State& state, bool whole_ms) {
  Lateness lateness(static_cast<std::size_t>(kTimers) * kLatenessIterations);
  for (auto _ : state) {
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::steady_timer>> timers;
    const auto start = Clock::now();
    for (int i = 0; i < kTimers; ++i) {
      const auto delay = whole_ms ? std::chrono::duration_cast<std::chrono::milliseconds>(DelayOf(i))
                                  : DelayOf(i);
      timers.push_back(std::make_unique<boost::asio::steady_timer>(io));
      const auto due = Clock::now() + delay;
      timers.back()->expires_at(due);
      timers.back()->async_wait(
          [&lateness, due](const boost::system::error_code&) { lateness.Add(due); });
    }
    io.run();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  lateness.Report(state);
}

void BM_AsioSteadyTimerLateness(benchmark::State& state) { AsioSteadyTimerLateness(state, false); }
BENCHMARK(BM_AsioSteadyTimerLateness)
    ->Iterations(kLatenessIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AsioSteadyTimerLatenessWholeMs(benchmark::State& state) {
  AsioSteadyTimerLateness(state, true);
}
BENCHMARK(BM_AsioSteadyTimerLatenessWholeMs)
    ->Iterations(kLatenessIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
