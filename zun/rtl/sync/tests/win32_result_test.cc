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

TEST(ResultFromHresult, MapsTheWin32FacilityAndNothingElse) {
  const struct {
    std::uint32_t hresult;
    std::uint32_t result;
  } kTable[] = {
      {0, 0},
      {1, 0},  // any success is success
      {0x7FFFFFFF, 0},
      {0x80070005, 0x80000045},  // facility 7, access denied
      {0x80070002, 0x80010102},
      {0x80070000, 0x8000004b},  // a failure that carries no error
      {0x80004005, 0x8000004b},  // facility 0
      {0x80040154, 0x8000004b},  // facility 4
      {0x88070005, 0x8000004b},  // facility 0x807
      {0xC0070005, 0x80000045},  // bits above 27 are not the facility's
  };
  for (const auto& row : kTable) {
    EXPECT_EQ(ResultFromHresult(static_cast<std::int32_t>(row.hresult)), ResultCode(row.result))
        << std::hex << row.hresult;
  }
}

}  // namespace
}  // namespace zun
