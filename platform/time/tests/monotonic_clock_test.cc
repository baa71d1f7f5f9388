#include "platform/time/monotonic_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zun::platform {
namespace {

// A 32-bit millisecond tick count, as the clock sees one without a 64-bit
// tick function: its maximum lies just above 0xFFFFFFFF ms.
class WrappingTicks final : public TickSource {
 public:
  std::int64_t Ticks() noexcept override { return std::int64_t{milliseconds} * 10000; }
  std::int64_t Maximum() const noexcept override {
    return (std::int64_t{0x270F} << 32) | 0xFFFFFFFF;
  }
  std::uint32_t milliseconds = 0;
};

TEST(MonotonicClock, CarriesOnAcrossTheWrapOfA32BitTickCount) {
  WrappingTicks ticks;
  MonotonicClock clock(ticks);
  ticks.milliseconds = 0xFFFFFFFFu - 15;  // 16 ms before the wrap
  const std::uint64_t before = clock.Now();
  ticks.milliseconds = 16;  // 16 ms after it
  const std::uint64_t after = clock.Now();
  EXPECT_EQ(after - before, 32u);
  EXPECT_EQ(after, (std::uint64_t{1} << 32) + 16);
  // Later readings keep the period, and a second wrap adds another.
  ticks.milliseconds = 0x80000000u;
  EXPECT_EQ(clock.Now(), (std::uint64_t{1} << 32) + 0x80000000u);
  ticks.milliseconds = 3;
  EXPECT_EQ(clock.Now(), (std::uint64_t{2} << 32) + 3);
  EXPECT_EQ(clock.NowNanoseconds(), ((std::uint64_t{2} << 32) + 3) * 1000000);
}

TEST(MonotonicClock, BackwardStepWithoutTheWrapPatternIsTakenAsItIs) {
  WrappingTicks ticks;
  MonotonicClock clock(ticks);
  ticks.milliseconds = 5000;
  EXPECT_EQ(clock.Now(), 5000u);
  ticks.milliseconds = 4000;  // bit 31 clear on both sides: no wrap
  EXPECT_EQ(clock.Now(), 4000u);
  ticks.milliseconds = 4001;
  EXPECT_EQ(clock.Now(), 4001u);
}

TEST(MonotonicClock, ProcessClockCountsMillisecondsForwards) {
  MonotonicClock& clock = MonotonicClock::Process();
  EXPECT_EQ(&clock, &MonotonicClock::Process());
  std::uint64_t last = clock.Now();
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t now = clock.Now();
    ASSERT_GE(now, last);
    last = now;
  }
  // The nanoseconds are the same clock, at its resolution.
  const std::uint64_t ns = clock.NowNanoseconds();
  EXPECT_GE(ns / 1000000, last);
  EXPECT_LE(ns / 1000000, clock.Now());
  EXPECT_EQ(SystemTickSource().Maximum(), INT64_MAX);
  EXPECT_EQ(MonotonicClock::kUnitsPerSecond, 1000u);
}

}  // namespace
}  // namespace zun::platform
