/*
 * Races eight threads for one pointer in an atomic slot and checks that Take gives it to exactly
 * one and leaves the slot null.
 */
#include "zun/rtl/take.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zun {
namespace {

TEST(TakeTest, OneTakerOfManyGetsThePointer) {
  int value = 42;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int*> slot{&value};
    std::atomic<int> winners{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> takers;
    for (int t = 0; t < 8; ++t) {
      takers.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (int* p = Take(slot)) {
          EXPECT_EQ(*p, 42);
          winners.fetch_add(1);
        }
      });
    }
    // The takers spin until this store, so their calls overlap instead of following the order of
    // creation.
    go.store(true);
    for (std::thread& taker : takers) taker.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(slot.load(), nullptr);
  }
}

}  // namespace
}  // namespace zun
