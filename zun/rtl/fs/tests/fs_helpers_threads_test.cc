#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zun/rtl/fs/fs_helpers.h"
#include "zun/rtl/fs/tests/fs_test_support.h"

namespace zun::system {
namespace {

using CreateDirectoryTreeThreadsTest = testing::TempDirTest;

// Threads that make the same tree race for every level; each must succeed,
// whether it made a level or found it made meanwhile.
TEST_F(CreateDirectoryTreeThreadsTest, ConcurrentCallsAllSucceed) {
  std::string relative = "t";
  for (int i = 0; i < 20; ++i) relative += "/level" + std::to_string(i);
  const std::u16string path = Wide(relative);

  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<result_t> answers(kThreads, results::kUnexpected);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      answers[t] = CreateDirectoryTree(path);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (result_t r : answers) EXPECT_TRUE(r == results::kOk || r == results::kFalse) << r;
  EXPECT_TRUE(std::filesystem::is_directory(Path(relative)));
}

}  // namespace
}  // namespace zun::system
