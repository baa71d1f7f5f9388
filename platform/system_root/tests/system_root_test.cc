/*
 * Takes one root setting through its default, trimming and resetting. The setting is shared by the
 * whole process, so the steps depend on their order and the last one restores the default.
 */
#include <gtest/gtest.h>

#include "platform/system_root/system_root.h"

namespace zun::platform {
namespace {

TEST(SystemRoot, JoinsSystemPathsBelowTheRoot) {
  EXPECT_EQ(GetSystemRootDirectory(), "/");
  EXPECT_EQ(SystemFilePath("/etc/passwd"), "/etc/passwd");
  SetSystemRootDirectory("/tmp/fake//");
  EXPECT_EQ(GetSystemRootDirectory(), "/tmp/fake");
  EXPECT_EQ(SystemFilePath("/sys/dev/block/8:0"), "/tmp/fake/sys/dev/block/8:0");
  SetSystemRootDirectory("/");
  EXPECT_EQ(SystemFilePath("/etc/group"), "/etc/group");
  SetSystemRootDirectory("/tmp/fake");
  SetSystemRootDirectory(nullptr);
  EXPECT_EQ(GetSystemRootDirectory(), "/");
}

}  // namespace
}  // namespace zun::platform
