#include "platform/dir_watch/dir_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

class DirWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_dirwatch_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    watcher_ = DirectoryWatcher::Create();
    ASSERT_NE(watcher_, nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void Touch(const std::string& relative) const { std::ofstream(Path(relative)) << "x"; }

  // What the watcher has queued, as "watch:name" entries.
  std::vector<std::string> Removed(bool* overflowed = nullptr) {
    DirectoryChanges changes;
    EXPECT_TRUE(watcher_->ReadChanges(changes));
    if (overflowed) *overflowed = changes.overflowed;
    std::vector<std::string> names;
    for (const RemovedName& r : changes.removed)
      names.push_back(std::to_string(r.watch) + ":" + r.name);
    return names;
  }

  std::string root_;
  std::unique_ptr<DirectoryWatcher> watcher_;
};

TEST_F(DirWatchTest, ReportsRemovedFileNamesOnly) {
  const int watch = watcher_->AddWatch(root_.c_str());
  ASSERT_GE(watch, 0);
  Touch("created");
  Touch("renamed");
  ASSERT_EQ(std::rename(Path("renamed").c_str(), Path("moved").c_str()), 0);
  // A rename over an existing name replaces it without a removal record.
  Touch("target");
  ASSERT_EQ(std::rename(Path("created").c_str(), Path("target").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0700), 0);
  ASSERT_EQ(::rmdir(Path("dir").c_str()), 0);
  // (The removed directory may make Wait answer kChanged with nothing to
  // report.)
  EXPECT_TRUE(Removed().empty());

  ASSERT_EQ(::unlink(Path("moved").c_str()), 0);
  // A name unlinked while it is still open is removed at once.
  Touch("open.new");
  FILE* held = std::fopen(Path("open.new").c_str(), "r");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(::unlink(Path("open.new").c_str()), 0);
  ASSERT_EQ(watcher_->Wait(0xFFFFFFFFu), DirectoryWait::kChanged);
  const std::string w = std::to_string(watch);
  EXPECT_EQ(Removed(), (std::vector<std::string>{w + ":moved", w + ":open.new"}));
  std::fclose(held);
  EXPECT_EQ(watcher_->Wait(0), DirectoryWait::kTimeout);
}

TEST_F(DirWatchTest, OneWatchPerDirectoryAndTheErrorsOfAPath) {
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
  Touch("file");
  const int watch = watcher_->AddWatch(Path("sub").c_str());
  ASSERT_GE(watch, 0);
  EXPECT_EQ(watcher_->AddWatch((root_ + "//sub/").c_str()), watch);
  EXPECT_EQ(watcher_->KernelWatchCount(), 1);

  const struct {
    const char* name;
    const char* path;
    std::uint32_t error;
  } cases[] = {{"missing", "none", kErrorFileNotFound},
               {"missing parent", "none/deeper", kErrorPathNotFound},
               {"a file", "file", kErrorDirectory},
               {"below a file", "file/deeper", kErrorPathNotFound}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(watcher_->AddWatch(Path(c.path).c_str()), -1) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(watcher_->AddWatch(nullptr), -1);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(DirWatchTest, ARemovedWatchReportsNothingAndGoesFromTheKernel) {
  const int watch = watcher_->AddWatch(root_.c_str());
  ASSERT_GE(watch, 0);
  EXPECT_EQ(watcher_->KernelWatchCount(), 1);
  ASSERT_TRUE(watcher_->RemoveWatch(watch));
  EXPECT_EQ(watcher_->KernelWatchCount(), 0);
  Removed();  // the kernel's note that the watch went
  Touch("gone");
  ASSERT_EQ(::unlink(Path("gone").c_str()), 0);
  EXPECT_TRUE(Removed().empty());
  SetLastError(0);
  EXPECT_FALSE(watcher_->RemoveWatch(watch));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(DirWatchTest, AFullQueueSaysChangesWereLost) {
  int limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit;
  ASSERT_GE(watcher_->AddWatch(root_.c_str()), 0);
  for (int i = 0; i <= limit / 2; ++i) {
    Touch("f");
    ASSERT_EQ(::unlink(Path("f").c_str()), 0);
  }
  bool overflowed = false;
  const std::vector<std::string> removed = Removed(&overflowed);
  EXPECT_TRUE(overflowed);
  EXPECT_LT(removed.size(), static_cast<std::size_t>(limit) + 1);
}

TEST_F(DirWatchTest, WakeEndsOneWaitAndAChangeComesFirst) {
  EXPECT_EQ(watcher_->Wait(0), DirectoryWait::kTimeout);
  watcher_->Wake();
  watcher_->Wake();
  EXPECT_EQ(watcher_->Wait(0xFFFFFFFFu), DirectoryWait::kWoken);
  EXPECT_EQ(watcher_->Wait(0), DirectoryWait::kTimeout);

  ASSERT_GE(watcher_->AddWatch(root_.c_str()), 0);
  Touch("f");
  ASSERT_EQ(::unlink(Path("f").c_str()), 0);
  watcher_->Wake();
  EXPECT_EQ(watcher_->Wait(0), DirectoryWait::kChanged);
  // The same name again, before the first removal was read.
  Touch("f");
  ASSERT_EQ(::unlink(Path("f").c_str()), 0);
  EXPECT_EQ(Removed().size(), 2u);
  EXPECT_EQ(watcher_->Wait(0), DirectoryWait::kWoken);
}

}  // namespace
}  // namespace zun::platform
