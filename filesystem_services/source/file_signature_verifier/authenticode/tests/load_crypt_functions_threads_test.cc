/*
 * Eight threads wait on one flag until the last has been created, then call LoadCryptFunctions
 * together. Each true answer is counted atomically, and the count is read after the joins, when it
 * must be eight.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"

namespace zun::filesystem_services::authenticode {
namespace {

TEST(LoadCryptFunctionsThreads, EveryThreadGetsTheOneAnswer) {
  std::atomic<int> trues{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (LoadCryptFunctions()) trues.fetch_add(1);
    });
  }
  go.store(true);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(trues.load(), 8);
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
