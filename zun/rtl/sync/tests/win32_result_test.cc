#include <gtest/gtest.h>

#include "zun/rtl/win32_result.h"

namespace zun {
namespace {

TEST(ResultFromWin32Error, TranslatesEveryKnownNumber) {
  const struct {
    std::uint32_t error;
    std::uint32_t result;
  } kTable[] = {
      {0, 0},
      {1, 0x80000042},
      {50, 0x80000042},
      {2, 0x80010102},
      {3, 0x80010103},
      {267, 0x80010103},
      {5, 0x80000045},
      {6, 0x80010101},
      {8, 0x80000041},
      {24, 0x8000005c},
      {31, 0x8000004b},
      {32, 0x80010104},
      {33, 0x80010104},
      {80, 0x80010105},
      {183, 0x80010105},
      {87, 0x80000046},
      {160, 0x80000046},
      {111, 0x80000044},
      {122, 0x80000044},
      {234, 0x80000044},
      {112, 0x80000062},
      {123, 0x80010109},
      {127, 0x80010107},
      {1168, 0x8000004c},
      {1347, 0x80010110},
      {1413, 0x8000005e},
      {1450, 0x8000006c},
      {1460, 0x80000221},
      {14001, 0x80010108},
      // Numbers the table does not list.
      {4, 0x80010100},
      {18, 0x80010100},
      {298, 0x80010100},
      {0xFFFFFFFF, 0x80010100},
  };
  for (const auto& row : kTable) {
    EXPECT_EQ(ResultFromWin32Error(row.error), ResultCode(row.result)) << "error " << row.error;
  }
}

}  // namespace
}  // namespace zun
