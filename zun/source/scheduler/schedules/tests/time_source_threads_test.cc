/*
 * Lets eight threads share the one time source, each drawing 5000 numbers and reading the clock as
 * often, and counts results out of range.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zun/source/scheduler/schedules/time_source.h"

namespace zun::scheduler {
namespace {

TEST(SystemTimeSourceThreads, OneGeneratorServesEveryThread) {
  std::atomic<int> out_of_range{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      TimeSource& time = SystemTimeSource();
      for (int i = 0; i < 5000; ++i) {
        if (time.Random() > 32767u) ++out_of_range;
        (void)time.Now();
      }
    });
  }
  // The captured locals must outlive the threads, and the count is final only after the joins.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(out_of_range.load(), 0);
}

}  // namespace
}  // namespace zun::scheduler
