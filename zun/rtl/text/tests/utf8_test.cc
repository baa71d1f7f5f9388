#include "zun/rtl/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zun {
namespace {

TEST(Utf8Test, Encodes) {
  const struct {
    char32_t code_point;
    std::string bytes;
  } kCases[] = {
      {0x41, "A"},
      {0x00, std::string(1, '\0')},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},  // an unpaired surrogate keeps its 3-byte form
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},  // not encodable
  };
  for (const auto& c : kCases) {
    char out[kMaxUtf8Length];
    const std::size_t n = EncodeUtf8(c.code_point, out);
    EXPECT_EQ(std::string(out, n), c.bytes) << std::hex << std::uint32_t{c.code_point};
    if (n == 0) continue;
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8(out, out + n, back), n);
    EXPECT_EQ(std::uint32_t{back}, std::uint32_t{c.code_point});
  }
}

TEST(Utf8Test, DecodingNeverReadsPastTheEnd) {
  const std::string text = "\xF0\x9F\x98\x80";
  for (std::size_t length = 0; length < text.size(); ++length) {
    // A heap copy of exactly `length` bytes, so a read beyond shows up under ASan.
    const std::string cut = text.substr(0, length);
    char32_t out = 0;
    EXPECT_EQ(DecodeUtf8(cut.data(), cut.data() + cut.size(), out), 0u) << length;
  }
  char32_t out = 0;
  for (const char* bad : {"\x80", "\xBF", "\xF8\x80\x80\x80\x80", "\xFF"})
    EXPECT_EQ(DecodeUtf8(bad, bad + std::char_traits<char>::length(bad), out), 0u);
  // Lenient: a continuation byte gives its low 6 bits unchecked (0x29 is no
  // continuation byte; with the 3 bits of C3 it makes E9).
  const char loose[] = "\xC3\x29";
  EXPECT_EQ(DecodeUtf8(loose, loose + 2, out), 2u);
  EXPECT_EQ(std::uint32_t{out}, 0xE9u);
}

}  // namespace
}  // namespace zun
