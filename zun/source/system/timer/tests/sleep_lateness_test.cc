#include "zun/source/system/timer/sleep_lateness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zun::services {
namespace {

SleepLateness AfterSleeps(std::uint64_t late_ns, int count = 200) {
  SleepLateness lateness;
  for (int i = 0; i < count; ++i) lateness.Note(late_ns);
  return lateness;
}

TEST(SleepLateness, TheSpinCoversSteadyLatenessTwiceWithinItsBounds) {
  struct Case {
    std::uint64_t late_ns;
    std::uint64_t spin_ns;
  };
  const Case cases[] = {
      {0, SleepLateness::kMinSpinNs},      // a machine that wakes on time
      {10000, SleepLateness::kMinSpinNs},  // twice 10 us is below the least spin
      {40000, 80000},                      // steady: the deviation has gone
      {100000, 200000},
      {200000, SleepLateness::kMaxSpinNs},  // never more than the bound
  };
  for (const Case& c : cases) {
    const std::uint64_t spin = AfterSleeps(c.late_ns).SpinNs();
    // The deviation decays to within a few ns of 0 (integer steps).
    EXPECT_NEAR(static_cast<double>(spin), static_cast<double>(c.spin_ns), 100.0)
        << "late " << c.late_ns;
  }
}

TEST(SleepLateness, UnevenWakeUpsWidenTheSpin) {
  SleepLateness lateness;
  for (int i = 0; i < 200; ++i) lateness.Note(i % 2 ? 10000 : 50000);
  // A mean of 30 us with a spread of 20 us: more than the mean alone asks.
  EXPECT_GT(lateness.SpinNs(), 2 * 30000u + 60000u);
  EXPECT_LE(lateness.SpinNs(), SleepLateness::kMaxSpinNs);
}

TEST(SleepLateness, APreemptedSleepMovesTheSpinOnlySoFar) {
  SleepLateness lateness = AfterSleeps(20000);
  const std::uint64_t before = lateness.SpinNs();
  lateness.Note(10'000'000'000);  // ten seconds: the thread was preempted
  EXPECT_LE(lateness.SpinNs(), SleepLateness::kMaxSpinNs);
  // Quiet sleeps bring it back.
  for (int i = 0; i < 100; ++i) lateness.Note(20000);
  EXPECT_NEAR(static_cast<double>(lateness.SpinNs()), static_cast<double>(before), 1000.0);
}

}  // namespace
}  // namespace zun::services
