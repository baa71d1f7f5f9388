// The watcher's wait against a wake-up and watches changed from other
// threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dir_watch/dir_watch.h"

namespace zun::platform {
namespace {

TEST(DirWatchThreadsTest, AnotherThreadWakesAWaitWithoutLimit) {
  auto watcher = DirectoryWatcher::Create();
  ASSERT_NE(watcher, nullptr);
  std::atomic<int> woken{0};
  std::thread waiter([&] {
    while (watcher->Wait(0xFFFFFFFFu) != DirectoryWait::kWoken) {
    }
    woken.store(1);
  });
  watcher->Wake();
  waiter.join();
  EXPECT_EQ(woken.load(), 1);
}

TEST(DirWatchThreadsTest, WatchesAddedWhileAnotherThreadWaitsAreReported) {
  std::string templ = (std::filesystem::temp_directory_path() / "zun_dirwatch_XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  auto watcher = DirectoryWatcher::Create();
  ASSERT_NE(watcher, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> removed{0};
  std::thread reader([&] {
    while (!stop.load()) {
      if (watcher->Wait(0xFFFFFFFFu) != DirectoryWait::kChanged) continue;
      DirectoryChanges changes;
      if (watcher->ReadChanges(changes)) removed.fetch_add(static_cast<int>(changes.removed.size()));
    }
  });
  constexpr int kDirectories = 8;
  for (int i = 0; i < kDirectories; ++i) {
    const std::string dir = templ + "/" + std::to_string(i);
    std::filesystem::create_directory(dir);
    const int watch = watcher->AddWatch(dir.c_str());
    ASSERT_GE(watch, 0);
    std::ofstream(dir + "/f") << "x";
    std::filesystem::remove(dir + "/f");
    if (i % 2) {
      EXPECT_TRUE(watcher->RemoveWatch(watch));
    }
  }
  for (int spins = 0; removed.load() < kDirectories && spins < 30000; ++spins)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.store(true);
  watcher->Wake();
  reader.join();
  EXPECT_EQ(removed.load(), kDirectories);
  std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace zun::platform
