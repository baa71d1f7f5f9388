// The translations between host and framework words, and host values read
// as numbers of a width.
#include <gtest/gtest.h>

#include "remoting/source/host_objects/host_disk_proxy.h"
#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/host_values.h"

namespace zun::remoting {
namespace {

using host::HostValue;
using host::HostValueType;

TEST(HostCodeTranslation, MapsTheHostsOwnCodesAndKeepsTheRest) {
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {0x80000046, 0x80000046},
      {0x800000c2, 0x8000006b},
      {0x800000c5, 0x8000004c},
      {0x8000d002, 0x8000004c},
      {0x800000d1, 0x80010105},
      {1, 0},
      {2, 0},
      {3, 1},
      {0, 0},
      {4, 4},
      {0x80000049, 0x80000049},
      {0x80010102, 0x80010102},
      {0x800000c3, 0x800000c3},
      {0xffffffff, 0xffffffff},
  };
  for (const auto& [host_code, framework] : table) {
    EXPECT_EQ(HostCodeTranslation(static_cast<host::host_code_t>(host_code)),
              static_cast<result_t>(framework))
        << std::hex << host_code;
  }
}

TEST(HostAccessTranslation, MapsTheFourBitsBothWays) {
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {0x0, 0x0},     {0x1, 0x1},        {0x2, 0x2},        {0x3, 0x3},
      {0x4, 0x10000}, {0x8, 0x04000100}, {0xc, 0x04010100}, {0xf, 0x04010103},
  };
  for (const auto& [framework, host_access] : table) {
    EXPECT_EQ(HostAccessTranslation(framework), host_access) << framework;
    EXPECT_EQ(FrameworkAccessTranslation(host_access), framework) << framework;
  }
  // Bits beyond the four are dropped; half of the fourth host value is not it.
  EXPECT_EQ(HostAccessTranslation(0xfffffff0), 0u);
  EXPECT_EQ(FrameworkAccessTranslation(0x100), 0u);
  EXPECT_EQ(FrameworkAccessTranslation(0x04000000), 0u);
}

TEST(HostOpenFlagsTranslation, KeepsBitsZeroToElevenButThree) {
  EXPECT_EQ(HostOpenFlagsTranslation(0xffffffff), 0xff7u);
  EXPECT_EQ(HostOpenFlagsTranslation(0x8), 0u);
  EXPECT_EQ(HostOpenFlagsTranslation(0x1001), 0x1u);
}

TEST(HostDateTime, AddsTheEpochsAndScales) {
  std::uint64_t host_time = 1, framework = 1;
  EXPECT_TRUE(ToHostDateTime(0, &host_time));
  EXPECT_EQ(host_time, 0u);
  EXPECT_TRUE(FromHostDateTime(0, &framework));
  EXPECT_EQ(framework, 0u);
  // 2020-01-01 00:00:00 UTC.
  const std::uint64_t when = 132223104000000000ull;
  ASSERT_TRUE(ToHostDateTime(when, &host_time));
  EXPECT_EQ(host_time, (when + 504911232000000000ull) * 10);
  ASSERT_TRUE(FromHostDateTime(host_time + 9, &framework));
  EXPECT_EQ(framework, when);
  // Beyond the host's range, and before 1601.
  EXPECT_FALSE(ToHostDateTime(~0ull, &host_time));
  EXPECT_FALSE(FromHostDateTime(10, &framework));
  EXPECT_FALSE(FromHostDateTime(504911232000000000ull * 10, &framework));
}

TEST(BusTypeFromHost, FollowsTheTable) {
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {2, 2}, {7, 1}, {18, 7}, {31, 4}, {45, 5}, {48, 6}, {51, 3}, {0, 0}, {3, 0}, {60, 0},
  };
  for (const auto& [host_bus, bus] : table) EXPECT_EQ(BusTypeFromHost(host_bus), bus) << host_bus;
}

TEST(HostNumber, ExtendsByTheSourcesSign) {
  std::uint64_t wide = 0;
  std::uint32_t narrow = 0;
  ASSERT_EQ(HostNumber(HostValue::Int32(-1), &wide), results::kOk);
  EXPECT_EQ(wide, ~0ull);
  ASSERT_EQ(HostNumber(HostValue::UInt32(0xffffffff), &wide), results::kOk);
  EXPECT_EQ(wide, 0xffffffffull);
  ASSERT_EQ(HostNumber(HostValue::UInt64(1ull << 40), &wide), results::kOk);
  EXPECT_EQ(wide, 1ull << 40);
  ASSERT_EQ(HostNumber(HostValue::Bool(true), &narrow), results::kOk);
  EXPECT_EQ(narrow, 1u);
  ASSERT_EQ(HostNumber(HostValue::Int64(-2), &narrow), results::kOk);
  EXPECT_EQ(narrow, 0xfffffffeu);
  // A 64-bit value that needs more than 32 bits does not fit 32.
  EXPECT_EQ(HostNumber(HostValue::UInt64(1ull << 32), &narrow), results::kInvalidType);
  EXPECT_EQ(HostNumber(HostValue::Int64(-(1ll << 40)), &narrow), results::kInvalidType);
  EXPECT_EQ(HostNumber(HostValue{}, &wide), results::kNotMatched);
  EXPECT_EQ(HostNumber(HostValue{HostValueType::kString}, &wide), results::kInvalidType);
  EXPECT_EQ(HostNumber(HostValue{HostValueType::kHostObject}, &narrow), results::kInvalidType);
}

}  // namespace
}  // namespace zun::remoting
