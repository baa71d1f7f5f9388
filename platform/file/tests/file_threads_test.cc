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

// Every disposition that may make the file: an open that made it is the
// only one that can hold it, whatever another open probes in between.
TEST(FileThreadsTest, AnExclusiveCreationOutlastsAProbeAndNeverLeavesItsFile) {
  std::string templ = (std::filesystem::temp_directory_path() / "zun_file_XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const std::string path = templ + "/lock";
  for (const std::uint32_t disposition : {kCreateNew, kOpenAlways, kCreateAlways}) {
    SCOPED_TRACE(disposition);
    std::atomic<bool> stop{false};
    std::thread prober([&] {
      while (!stop.load()) {
        const FileDescriptor f =
            CreateFile(path.c_str(), kGenericRead, kFileShareRead, kOpenExisting, 0);
        if (f != kInvalidFile) CloseFile(f);
      }
    });
    int refused = 0;
    for (int i = 0; i < 2000; ++i) {
      const FileDescriptor f =
          CreateFile(path.c_str(), kGenericRead | kGenericWrite, 0, disposition, 0);
      if (f == kInvalidFile) {
        // Refused: then it left nothing behind.
        ++refused;
        EXPECT_EQ(GetLastError(), 32u);
        EXPECT_FALSE(std::filesystem::exists(path));
        continue;
      }
      const bool removed = ::unlink(path.c_str()) == 0;
      CloseFile(f);
      if (!removed) {
        ADD_FAILURE() << "the file it made is gone";
        break;
      }
    }
    stop.store(true);
    prober.join();
    EXPECT_EQ(refused, 0);
  }
  std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace zun::platform
