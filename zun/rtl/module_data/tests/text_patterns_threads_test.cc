#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zun/rtl/module_data/text_patterns.h"

namespace zun {
namespace {

namespace xp = boost::xpressive;

// Threads that all ask first get one table, compiled once, and can search
// with the same expressions at the same time.
TEST(TextPatternsThreads, FirstUseFromManyThreadsSharesOneTable) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const TextPatternTable*> seen(kThreads, nullptr);
  std::vector<int> hits(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      const TextPatternTable& table = TextAgentPatterns();
      seen[t] = &table;
      const std::string texts[] = {"From: x", "  @ECHO off", "<A HREF=", "nothing"};
      for (int round = 0; round < 50; ++round) {
        for (const std::string& text : texts) {
          for (const TextPattern& row : table) hits[t] += xp::regex_search(text, row.regex);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(hits[t], 50 * 3);  // one row each for the first three texts
  }
}

}  // namespace
}  // namespace zun
