/*
 * Checks the process-wide time source against a direct reading of the clock and checks the range
 * and spread of its random numbers.
 */
#include "zun/source/scheduler/schedules/time_source.h"

#include <gtest/gtest.h>

#include <set>

#include "zun/data_storage/date_time.h"

namespace zun::scheduler {
namespace {

TEST(SystemTimeSource, IsTheSystemClock) {
  TimeSource& time = SystemTimeSource();
  EXPECT_EQ(&time, &SystemTimeSource());
  // Two direct readings enclose the tested one, so a source on another clock or scale would fall
  // outside them.
  const DateTime before = datetime::DateTime::Current().value();
  const DateTime now = time.Now();
  const DateTime after = datetime::DateTime::Current().value();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(SystemTimeSource, DrawsSpreadOverTheWholeRange) {
  TimeSource& time = SystemTimeSource();
  std::set<std::uint32_t> seen;
  bool low = false, high = false;
  for (int i = 0; i < 4000; ++i) {
    const std::uint32_t r = time.Random();
    ASSERT_LE(r, 32767u);
    seen.insert(r);
    low = low || r < 4096;
    high = high || r >= 32768 - 4096;
  }
  // 4000 draws from 32768 values give about 3765 different ones on average, so 3000 leaves ample
  // room for chance.
  EXPECT_GT(seen.size(), 3000u);
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
}

}  // namespace
}  // namespace zun::scheduler
