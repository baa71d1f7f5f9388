/*
 * Checks the texts given for result codes, the success and failure macros, and the fallback for
 * codes that have no text. The main table covers both code families, including gaps between listed
 * codes. A counting hook then observes the internal check raised when a code of the wrong family
 * reaches the platform table directly.
 */
#include "zun/rtl/result_text.h"

#include <gtest/gtest.h>

#include <string>

#include "zun/rtl/internal_check.h"

namespace zun {
namespace {

// Takes an unsigned code so that values such as 0x80000001 can be written plainly, and copies the
// text out before the local buffer goes away.
std::u16string TextOf(std::uint32_t code) {
  wstring_t text;
  return std::u16string(ResultCodeToText(static_cast<result_t>(code), text).view());
}

TEST(ResultText, TablesAndFallbacks) {
  struct Case {
    std::uint32_t code;
    const char16_t* text;
  };
  const Case cases[] = {
      {0x00000000, u"No error"},
      {0x00000001, u"False"},
      {0x00000002, u"Unknown result code"},
      {0x80000001, u"Interface not supported"},
      {0x80000043, u"Not implemented"},
      {0x80000047, u"Unknown result code"},  // between two listed codes
      {0x80000072, u"Unknown result code"},  // a boundary code without a text
      {0x80000221, u"Operation timeout"},
      {0x80010102, u"File not found"},
      {0x80010106, u"Wait abandoned"},
      {0x80010109, u"Invalid path name"},
      {0x8001010a, u"Unknown platform result code"},
      {0x80010110, u"Unknown platform result code"},
      // The family is bits 16..30 alone; the table then wants the exact code.
      {0x00010105, u"Unknown platform result code"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.code), c.text) << std::hex << c.code;
}

TEST(ResultText, SuccessIsNotNegative) {
  EXPECT_TRUE(ZUN_SUCCEEDED(1));
  // The largest value with the sign bit clear still counts as success.
  EXPECT_TRUE(ZUN_SUCCEEDED(0x7fffffff));
  EXPECT_FALSE(ZUN_SUCCEEDED(results::kUnexpected));
  EXPECT_TRUE(ZUN_FAILED(results::kFileNotFound));
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

TEST(ResultText, PlatformTableRejectsForeignCodesOnce) {
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  g_checks = 0;
  EXPECT_EQ(std::u16string(GetPlatformResultCodeText(results::kNotFound)),
            u"Unknown platform result code");
  EXPECT_EQ(std::u16string(GetPlatformResultCodeText(results::kNotFound)),
            u"Unknown platform result code");
  // Both calls return the fallback text, but the report is expected once, not once for each call.
  EXPECT_EQ(g_checks, 1);
  platform::SetInternalCheckHook(previous);
}

}  // namespace
}  // namespace zun
