/*
 * Drives MemoryMonitor tick by tick on the test thread and checks what is left behind: statistics,
 * traced lines and calls that reached the fake services. Fixture tests set the clock, CPU time and
 * working set in the shared Process() record, then call OnTimer directly, because the recording
 * timer never runs its task. Tests that move the limit share a path: one tick learns base and
 * limit, a requested trim sets the trim stamp, and later ticks raise or lower. The last two tests
 * use the real process and the class factory instead.
 */
#include "system_info/memory_monitor/memory_monitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/native_api/native_api.h"
#include "system_info/memory_monitor/memory_monitor_getter.h"
#include "system_info/memory_monitor/tests/monitor_fakes.h"

namespace zun::system_info {
namespace {

using testing::FakeSystem;
using testing::MonitorLocator;
using testing::Process;
using testing::RecordingTimer;

constexpr std::uint64_t kMiB = 1u << 20;

class MemoryMonitorTest : public ::testing::Test {
 protected:
  // Called again for each case of a table.
  void SetUp() override {
    // Process() is one record shared by all tests, so clock, CPU time and trim count would
    // otherwise carry over into the next case.
    Process() = {};
    timer_ = std::make_unique<RecordingTimer>();
    locator_ = std::make_unique<MonitorLocator>();
    locator_->timer = timer_.get();
  }
  void TearDown() override {
    // The monitor has to go first: it lives in a block of the locator's allocator, which the next
    // line expects to be empty. A second call finds monitor_ null and does no harm, so table tests
    // may call TearDown themselves.
    monitor_.reset();
    EXPECT_EQ(locator_->allocator.live_blocks(), 0);
  }

  MemoryMonitor& Make(bool with_query = true) {
    MemoryMonitor* raw = nullptr;
    EXPECT_EQ(CreateObject(locator_.get(), &raw, FakeSystem(with_query)), results::kOk);
    // Adopt takes over the reference CreateObject handed out, so the reset in TearDown drops it.
    // The returned C++ reference is valid until then.
    monitor_ = InterfacePtr<MemoryMonitor>::Adopt(raw);
    return *raw;
  }
  // Started at 1000 ms with a trimming delay of 1000 ms and no idle timeout.
  MemoryMonitor& Started() {
    MemoryMonitor& monitor = Make();
    const MemoryMonitorSettings settings{5000, 1000, 30000, 0xFFFFFFFF};
    // Set before Start, so the values are just stored and the timer is set once, with the final
    // period.
    EXPECT_EQ(monitor.SetSettings(&settings), results::kOk);
    EXPECT_EQ(monitor.Start(), results::kOk);
    return monitor;
  }
  // The clock stays at `now` after the tick, so a TrimWorkingSet that follows is stamped with the
  // time of this tick.
  void TickAt(std::uint64_t now, std::uint64_t working_set) {
    Process().now = now;
    Process().working_set = working_set;
    monitor_->OnTimer();
  }
  // Matches whole lines, whatever their level, among all those traced since SetUp made the
  // locator.
  bool Traced(const std::string& text) const {
    for (const auto& line : locator_->tracer.lines())
      if (line.text == text) return true;
    return false;
  }
  // Counts requested trims and those a tick decides on alike.
  int TrimCount() const {
    int n = 0;
    for (const auto& line : locator_->tracer.lines()) n += line.text == "memmon\tTrimming working set";
    return n;
  }

  std::unique_ptr<RecordingTimer> timer_;
  std::unique_ptr<MonitorLocator> locator_;
  // Declared last, so it is destroyed before the locator and the timer it uses.
  InterfacePtr<MemoryMonitor> monitor_;
};

TEST_F(MemoryMonitorTest, TheFirstTickLearnsBaseAndLimit) {
  MemoryMonitor& monitor = Started();
  EXPECT_EQ(timer_->period(), 5000u);
  TickAt(2000, 10 * kMiB);
  EXPECT_TRUE(Traced("memmon\tUpdated WS base: 10485760"));
  EXPECT_TRUE(Traced("memmon\tUpdated WS limit: 10485760"));
  EXPECT_EQ(monitor.limit_statistics().last, 10 * kMiB);
  EXPECT_EQ(monitor.base_statistics().last, 10 * kMiB);
  TickAt(3000, 12 * kMiB);
  // (10 + 12) / 2 MiB. The limit's series also gains an entry on each tick, hence its count of 2
  // below.
  EXPECT_EQ(monitor.size_statistics().average, 11 * kMiB);
  EXPECT_EQ(monitor.size_statistics().minimum, 10 * kMiB);
  EXPECT_EQ(monitor.size_statistics().maximum, 12 * kMiB);
  EXPECT_EQ(monitor.limit_statistics().count, 2u);
}

// A raise needs a trim less than 300000 ms back, an idle process over the
// limit for the trimming delay, and enough uptime.
TEST_F(MemoryMonitorTest, RaiseStepsRoundUpToWholeMebibytes) {
  const std::uint64_t base = 16 * kMiB;
  struct Case {
    std::uint64_t over;
    std::uint64_t raise;
  } cases[] = {
      {2, kMiB},               // a step of 1 byte
      {1, 0},                  // a zero step
      {3 * kMiB, 2 * kMiB},    // 1.5 MiB
      {100 * kMiB, 8 * kMiB},  // the base's average bounds the step
  };
  // The step is half of the excess, rounded up to a whole MiB: 3 MiB over gives 1.5, so 2 MiB. For
  // 100 MiB over, half would be 50 MiB, but the base of 16 MiB caps the raise at 8 MiB.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    SetUp();
    MemoryMonitor& monitor = Started();
    TickAt(2000, base);
    // Stamps a trim at 2000 ms, which puts the ticks below well inside the 300000 ms raise window.
    ASSERT_EQ(monitor.TrimWorkingSet(), results::kOk);
    // Starts the time over the limit; the tick at 4000 is exactly the 1000 ms trimming delay
    // later, so reaching the delay is enough.
    TickAt(3000, base + c.over);
    TickAt(4000, base + c.over);
    EXPECT_EQ(monitor.limit_statistics().last, base + c.raise);
    // The requested trim and the one at 4000 ms. The second happens even when the step is zero;
    // then the limit stays and no adjusting line is traced.
    EXPECT_EQ(TrimCount(), 2);
    EXPECT_EQ(monitor.base_statistics().last, 0u) << "the next tick learns a new base";
    EXPECT_EQ(Traced("memmon\tAdjusting WS limit: 16777216 -> " +
                     std::to_string(base + c.raise)),
              c.raise != 0);
    TearDown();
  }
}

TEST_F(MemoryMonitorTest, LoweringStepsRoundUpToHalfMebibytes) {
  const std::uint64_t base = 16 * kMiB;
  struct Case {
    std::uint64_t under;
    std::uint64_t lower;
  } cases[] = {{2, 512 * 1024}, {1, 0}, {3 * kMiB, 3 * kMiB / 2}};
  // Half of the shortfall, rounded up to 512 KiB units: 2 bytes under gives 1 byte, so one full
  // unit; 1 byte under gives 0; 3 MiB under gives 1.5 MiB, already three whole units.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.under);
    SetUp();
    MemoryMonitor& monitor = Started();
    TickAt(2000, base);
    ASSERT_EQ(monitor.TrimWorkingSet(), results::kOk);
    // Exactly the 600000 ms lowering interval after the trim stamped at 2000 ms.
    TickAt(2000 + 600000, base - c.under);
    EXPECT_EQ(monitor.limit_statistics().last, base - c.lower);
    // A second lowering waits another 600000 ms; a zero step set no stamp.
    TickAt(2000 + 600001, base - 4 * kMiB);
    // After a real lowering the stamp is 1 ms old and the limit holds. After the zero step the
    // limit is still 16 MiB, so 4 MiB under lowers it by 2 MiB at once.
    EXPECT_EQ(monitor.limit_statistics().last, c.lower ? base - c.lower : base - 2 * kMiB);
    TearDown();
  }
}

TEST_F(MemoryMonitorTest, NeverTrimsOrLowersBeforeAFirstRequestedTrim) {
  MemoryMonitor& monitor = Make();
  const MemoryMonitorSettings settings{5000, 1000, 30000, 600000};
  ASSERT_EQ(monitor.SetSettings(&settings), results::kOk);
  ASSERT_EQ(monitor.Start(), results::kOk);
  TickAt(2000, 16 * kMiB);
  // Sizes swing between 64 MiB and 1 MiB around the 16 MiB limit, and the 700000 ms gaps exceed
  // the trimming delay, the idle timeout and the lowering interval. What holds the monitor back is
  // the unset trim stamp.
  for (std::uint64_t t = 1; t <= 10; ++t) TickAt(2000 + t * 700000, (t % 2 ? 64 : 1) * kMiB);
  EXPECT_EQ(TrimCount(), 0);
  // The trace and the system call are checked separately, so a trim that left no line would show
  // too.
  EXPECT_EQ(Process().empties, 0);
  EXPECT_EQ(monitor.limit_statistics().last, 16 * kMiB);
}

TEST_F(MemoryMonitorTest, NoTrimOnTheLimitSoonAfterBootOrResume) {
  struct Case {
    std::uint64_t start_ms, resume_ms;
    const char* line;
  } cases[] = {
      {300000, 0, "memmon\tNot enough time passed since OS resume / reboot: 300000 ms"},
      {7200000, 5000, "memmon\tNot enough time passed since OS resume / reboot: 5000 ms"},
  };
  // A trim needs 600000 ms of uptime. In the first case a resume time of 0 counts as no resume, so
  // the 300000 ms since start decide; in the second the 5000 ms since resume outweigh a long time
  // since start.
  for (const Case& c : cases) {
    SetUp();
    locator_->uptime.start_ms = c.start_ms;
    locator_->uptime.resume_ms = c.resume_ms;
    MemoryMonitor& monitor = Started();
    TickAt(2000, 16 * kMiB);
    ASSERT_EQ(monitor.TrimWorkingSet(), results::kOk);
    TickAt(3000, 20 * kMiB);
    TickAt(4000, 20 * kMiB);
    EXPECT_EQ(TrimCount(), 1) << "only the requested one";
    bool found = false;
    // Traced ignores the level, so this loop looks for the line at level 100 itself.
    for (const auto& line : locator_->tracer.lines())
      found |= line.level == 100 && line.text == c.line;
    EXPECT_TRUE(found) << c.line;
    TearDown();
  }
}

TEST_F(MemoryMonitorTest, AMissingUptimeServiceDoesNotHoldTheTrimBack) {
  locator_->serve_uptime = false;
  MemoryMonitor& monitor = Started();
  TickAt(2000, 16 * kMiB);
  ASSERT_EQ(monitor.TrimWorkingSet(), results::kOk);
  TickAt(3000, 20 * kMiB);
  TickAt(4000, 20 * kMiB);
  EXPECT_EQ(TrimCount(), 2);
  // Each trim also shrinks the memory cache, the requested one as well as the one on the limit.
  EXPECT_EQ(locator_->cache.shrinks, 2);
}

TEST_F(MemoryMonitorTest, ActivityIsAShareOfAllProcessors) {
  Process().processors = 4;
  MemoryMonitor& monitor = Started();
  Process().cpu_ms = 1000;  // one processor busy for the whole second
  TickAt(2000, 16 * kMiB);
  // 1000 ms of CPU time over 1000 ms on four processors: 1000 / 4000 is 25 percent.
  EXPECT_EQ(monitor.sample().activity_percent, 25u);
  Process().processors = 1;
  Process().cpu_ms = 5000;  // more than one processor's time
  TickAt(3000, 16 * kMiB);
  // 4000 ms more CPU time in 1000 ms on one processor would be 400 percent; the share is capped at
  // 100. The processor count is read again for each sample, so the change from 4 to 1 takes
  // effect.
  EXPECT_EQ(monitor.sample().activity_percent, 100u);
  EXPECT_DOUBLE_EQ(monitor.sample().activity, 1.0);
  // Within the same millisecond the last activity stands.
  TickAt(3000, 16 * kMiB);
  EXPECT_EQ(monitor.sample().activity_percent, 100u);
}

TEST_F(MemoryMonitorTest, StartAndStopTwiceTraceOnce) {
  MemoryMonitor& monitor = Make();
  ASSERT_EQ(monitor.SetEnabled(true), results::kOk);
  // The number of lines after the first start; a repeated start must succeed without tracing or
  // setting the timer again.
  const auto lines = locator_->tracer.lines().size();
  EXPECT_EQ(monitor.SetEnabled(true), results::kOk);
  EXPECT_EQ(locator_->tracer.lines().size(), lines);
  EXPECT_EQ(timer_->sets(), 1);
  bool enabled = false;
  EXPECT_EQ(monitor.IsEnabled(&enabled), results::kOk);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(monitor.SetEnabled(false), results::kOk);
  EXPECT_TRUE(Traced("memmon\tStopping"));
  EXPECT_TRUE(Traced("memmon\tStopped"));
  const auto after_stop = locator_->tracer.lines().size();
  EXPECT_EQ(monitor.SetEnabled(false), results::kOk);
  EXPECT_EQ(locator_->tracer.lines().size(), after_stop);
  EXPECT_EQ(timer_->cancels(), 1);
  EXPECT_EQ(monitor.IsEnabled(&enabled), results::kOk);
  EXPECT_FALSE(enabled);
  // Stop must give back its reference to the timer, not just cancel it.
  EXPECT_EQ(timer_->refs(), 0u);
}

TEST_F(MemoryMonitorTest, AFailedTimerLeavesTheMonitorStopped) {
  timer_->fail_set = true;
  MemoryMonitor& monitor = Make();
  EXPECT_EQ(monitor.SetEnabled(true), results::kInvalidState);
  EXPECT_TRUE(Traced("memmon\tUnable to start: failed to initialize"));
  bool enabled = true;
  monitor.IsEnabled(&enabled);
  EXPECT_FALSE(enabled);
  locator_->timer = nullptr;
  // With no timer to serve, the error changes, which shows that a new start asks the locator again
  // instead of keeping the timer that failed.
  EXPECT_EQ(monitor.SetEnabled(true), results::kNoInterface);
}

TEST_F(MemoryMonitorTest, OnlyAChangedPeriodRestartsARunningTimer) {
  MemoryMonitor& monitor = Make();
  MemoryMonitorSettings settings{};
  ASSERT_EQ(monitor.GetSettings(&settings), results::kOk);
  EXPECT_EQ(settings.samplingPeriod, 5000u);
  EXPECT_EQ(settings.trimmingDelay, 15000u);
  EXPECT_EQ(settings.initialTrimmingDelay, 30000u);
  EXPECT_EQ(settings.idleTrimmingTimeout, 600000u);
  settings.samplingPeriod = 7000;
  ASSERT_EQ(monitor.SetSettings(&settings), results::kOk);
  EXPECT_EQ(timer_->sets(), 0) << "not started: stored only";
  ASSERT_EQ(monitor.Start(), results::kOk);
  EXPECT_EQ(timer_->period(), 7000u);
  settings.trimmingDelay = 1;
  ASSERT_EQ(monitor.SetSettings(&settings), results::kOk);
  EXPECT_EQ(timer_->sets(), 1);
  // Nothing but a new sampling period needs the timer; a tick reads the other settings when it
  // runs.
  EXPECT_EQ(timer_->cancels(), 0);
  settings.samplingPeriod = 9000;
  ASSERT_EQ(monitor.SetSettings(&settings), results::kOk);
  EXPECT_EQ(timer_->cancels(), 1);
  EXPECT_EQ(timer_->sets(), 2);
  EXPECT_EQ(timer_->period(), 9000u);
  EXPECT_TRUE(Traced("memmon\tTimer restarted"));
  timer_->fail_set = true;
  settings.samplingPeriod = 100;
  EXPECT_EQ(monitor.SetSettings(&settings), results::kInvalidState);
  EXPECT_TRUE(Traced("memmon\tUnable to restart: failed to set timer, 0x8000006a"));
  MemoryMonitorSettings stored{};
  monitor.GetSettings(&stored);
  // The settings are stored before the timer is restarted, so a failed restart does not bring the
  // old period back.
  EXPECT_EQ(stored.samplingPeriod, 100u) << "the new settings stay";
  EXPECT_EQ(monitor.SetSettings(nullptr), results::kInvalidArgument);
  EXPECT_EQ(monitor.GetSettings(nullptr), results::kInvalidArgument);
}

TEST_F(MemoryMonitorTest, WithoutTheProcessQuerySamplingFails) {
  MemoryMonitor& monitor = Make(/*with_query=*/false);
  std::uint64_t size = 7;
  EXPECT_EQ(monitor.GetWorkingSetSize(&size), results::kUnspecified);
  // On failure the output is left untouched, so the 7 put in before the call is still there.
  EXPECT_EQ(size, 7u);
  // Start does not depend on the query; the failure shows up as a traced line on the tick, which
  // then adds nothing to the statistics.
  ASSERT_EQ(monitor.Start(), results::kOk);
  monitor.OnTimer();
  EXPECT_TRUE(Traced("memmon\tFailed to sample performance: 0x8000004b"));
  EXPECT_EQ(monitor.size_statistics().count, 0u);
}

TEST(MemoryMonitorRealProcessTest, ReadsTheWorkingSetAndFlushesThePages) {
  zun::testing::TestLocator locator;
  MemoryMonitor* raw = nullptr;
  ASSERT_EQ(CreateObject(&locator, &raw), results::kOk);
  auto monitor = InterfacePtr<MemoryMonitor>::Adopt(raw);
  std::uint64_t size = 0;
  ASSERT_EQ(monitor->GetWorkingSetSize(&size), results::kOk);
  EXPECT_GT(size, 1u << 20);
  EXPECT_EQ(monitor->TrimWorkingSet(), results::kOk);
  EXPECT_EQ(monitor->FlushModifiedPages(), results::kOk);
  // Hiding lasts until it is undone, so the check in between is an EXPECT, which lets the test go
  // on to the line that restores the function. The flush notices the change because it looks the
  // function up on each call.
  platform::SetNativeFunctionHidden("ZwSetSystemInformation", true);
  EXPECT_EQ(monitor->FlushModifiedPages(), results::kNotFound);
  platform::SetNativeFunctionHidden("ZwSetSystemInformation", false);
}

TEST(MemoryMonitorFactoryTest, ServesItsClassAndInterfaces) {
  IObjectFactory* factory = nullptr;
  // One off the real class id: the getter must refuse it and set the factory to null.
  EXPECT_EQ(GetMemoryMonitorFactory(nullptr, 0x13950c5f, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(GetMemoryMonitorFactory(nullptr, 0x13950c5e, &factory), results::kOk);
  zun::testing::TestLocator locator;
  void* raw = nullptr;
  EXPECT_EQ(factory->CreateInstance(&locator, 0x12345678, &raw), results::kNoInterface);
  EXPECT_EQ(raw, nullptr);
  ASSERT_EQ(factory->CreateInstance(&locator, IMemoryMonitor::kIid, &raw), results::kOk);
  auto* monitor = static_cast<IMemoryMonitor*>(raw);
  for (iid_t iid : {0u, 0xab2fc8b9u, 0x340b9963u, 0x0f358cf3u}) {
    void* other = nullptr;
    EXPECT_EQ(monitor->QueryInterface(iid, &other), results::kOk) << std::hex << iid;
    // A successful QueryInterface adds a reference, which has to be dropped here for the final
    // count to reach zero.
    static_cast<IObject*>(other)->Release();
  }
  void* task = nullptr;
  // The timer task is embedded in the monitor and reached through timer_task(), so callers must
  // not get it by interface.
  EXPECT_EQ(monitor->QueryInterface(ITask::kIid, &task), results::kNoInterface);
  monitor->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::system_info
