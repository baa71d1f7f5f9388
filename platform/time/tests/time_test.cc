/*
 * Checks the file-time conversion against fixed values, including its clamps, and the clocks for
 * order over repeated readings. The clock tests read the real system clocks, so they compare
 * readings with each other or with a fixed past instant.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/time/file_time.h"
#include "platform/time/performance_counter.h"
#include "platform/time/tick_count.h"

namespace zun::platform {
namespace {

TEST(FileTime, ConvertsFromUnixTime) {
  // The second case shows the rounding: one second adds 10000000 units and 999 ns adds nine.
  const struct {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::uint64_t file_time;
  } kCases[] = {
      {0, 0, kFileTimeOfUnixEpoch},
      {1, 999, kFileTimeOfUnixEpoch + 10000000 + 9},
      {-11644473600, 0, 0},                    // 1601-01-01
      {-11644473601, 0, 0},                    // before 1601: clamped
      {1700000000, 0, 133444736000000000ull},  // 2023-11-14 22:13:20 UTC
      {std::numeric_limits<std::int64_t>::max(), 0, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FileTimeFromUnixTime(c.seconds, c.nanoseconds), c.file_time) << c.seconds;
  }
}

TEST(FileTime, SystemTimeIsAfterTheUnixEpoch) {
  // The bound lies in September 2020, so the machine's clock must be set later than that.
  EXPECT_GT(GetSystemTimeAsFileTime(), FileTimeFromUnixTime(1600000000, 0));
}

TEST(Clocks, NeverRunBackwards) {
  std::uint64_t tick = GetTickCount64();
  std::int64_t count = 0;
  ASSERT_TRUE(QueryPerformanceCounter(&count));
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t next_tick = GetTickCount64();
    std::int64_t next_count = 0;
    ASSERT_TRUE(QueryPerformanceCounter(&next_count));
    // Equality is allowed because successive readings often fall within the same millisecond.
    ASSERT_GE(next_tick, tick);
    ASSERT_GE(next_count, count);
    tick = next_tick;
    count = next_count;
  }
  EXPECT_EQ(GetTickCount(), static_cast<std::uint32_t>(GetTickCount64()));
  const std::uint64_t ns = MonotonicNanoseconds();
  const std::uint64_t ms = GetTickCount64();
  // Holds because ns was read before ms from the same clock; the order of those two reads matters.
  EXPECT_LE(ns / 1000000u, ms);
  EXPECT_GE(MonotonicNanoseconds(), ns);
  std::int64_t frequency = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency, 1000000000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

}  // namespace
}  // namespace zun::platform
