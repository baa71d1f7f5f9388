// Exclusive creations against another thread that probes the same name with
// shared opens, as readers of a lock file do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/errors/last_error.h"
#include "platform/file/file.h"

namespace zun::platform {
namespace {

TEST(FileThreadsTest, AnExclusiveCreationOutlastsAProbeAndNeverLeavesItsFile) {
  std::string templ = (std::filesystem::temp_directory_path() / "zun_file_XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::string path = templ + "/lock";
  std::atomic<bool> stop{false};
  std::thread prober([&] {
    while (!stop.load()) {
      const FileDescriptor f = CreateFile(path.c_str(), kGenericRead, kFileShareRead, kOpenExisting, 0);
      if (f != kInvalidFile) CloseFile(f);
    }
  });
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    const FileDescriptor f = CreateFile(path.c_str(), kGenericRead | kGenericWrite, 0, kCreateNew, 0);
    if (f == kInvalidFile) {
      // Refused: then it left nothing behind.
      ++refused;
      EXPECT_EQ(GetLastError(), 32u);
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    ASSERT_EQ(::unlink(path.c_str()), 0);
    CloseFile(f);
  }
  stop.store(true);
  prober.join();
  EXPECT_EQ(refused, 0);
  std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace zun::platform
