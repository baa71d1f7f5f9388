/*
 * Checks how kernel release strings are split into numbers, and that two queries of the running
 * kernel give the same version.
 */
#include "zun/source/system/timer/system_version.h"

#include <gtest/gtest.h>

namespace zun::services {
namespace {

TEST(SystemVersion, KernelReleaseNumbers) {
  struct Case {
    const char* release;
    bool parsed;
    std::uint32_t major, minor, build;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"5.15.167.4-microsoft-standard-WSL2", true, 5, 15, 167},
      {"4.19", true, 4, 19, 0},
      {"7", true, 7, 0, 0},
      {"6.8.", true, 6, 8, 0},
      {"6.1.0.9.9", true, 6, 1, 0},
      {"", false, 0, 0, 0},
      {"v6.1", false, 0, 0, 0},
      {"99999999999.1", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at ones so that an expected 0 has to be written by the parser: for 4.19 the build
    // must go from 1 to 0.
    platform::SystemVersion version{1, 1, 1, 1};
    EXPECT_EQ(platform::ParseKernelRelease(c.release, &version), c.parsed) << c.release;
    if (!c.parsed) continue;
    EXPECT_EQ(version.major, c.major) << c.release;
    EXPECT_EQ(version.minor, c.minor) << c.release;
    EXPECT_EQ(version.build, c.build) << c.release;
    EXPECT_EQ(version.service_pack_major, 0u) << c.release;
  }
}

TEST(SystemVersion, QueriedOnceFromTheRunningKernel) {
  platform::SystemVersion first;
  ASSERT_EQ(QuerySystemVersion(&first), results::kOk);
  EXPECT_GT(first.major, 0u);
  platform::SystemVersion second;
  ASSERT_EQ(QuerySystemVersion(&second), results::kOk);
  EXPECT_EQ(first.major, second.major);
  EXPECT_EQ(first.minor, second.minor);
  EXPECT_EQ(first.build, second.build);
  EXPECT_FALSE(platform::GetSystemVersion(nullptr));
}

}  // namespace
}  // namespace zun::services
