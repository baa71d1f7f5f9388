// The numeric IPv4 host forms and the three output forms.
#include "network_services/source/url_normalizer/output_writers.h"

#include <gtest/gtest.h>

namespace zun::network_services::url_normalizer {
namespace {

TEST(OutputWriters, ReadsIPv4HostsInEveryBase) {
  // A lone number fills all 32 bits, so its low byte becomes the last octet. "0402" is octal, 4 *
  // 64 + 2 = 258, or 0x102, and prints as 0.0.1.2. "0x" with no digits after it reads as zero.
  const std::pair<const char16_t*, std::uint32_t> valid[] = {
      {u"258", 0x00000102},     {u"0x102", 0x00000102},  {u"0402", 0x00000102},
      {u"0x7f.0.0.01", 0x7F000001}, {u"0", 0},           {u"0x", 0},
      {u"4294967295", 0xFFFFFFFF}, {u"192.168.0.1", 0xC0A80001}, {u"0300.0250.0.1", 0xC0A80001},
  };
  for (const auto& [host, address] : valid) {
    const auto parsed = ParseIPv4Host(host);
    ASSERT_TRUE(parsed.has_value()) << std::u16string_view(host).size();
    EXPECT_EQ(*parsed, address);
  }
  // The part count must be one or four, no part may be empty, and in the dotted form a part must
  // fit a byte. 4294967296 is one past the 32-bit range, "08" has a digit that octal lacks, and
  // U+0661 is a digit in Unicode but not in ASCII.
  for (const char16_t* host : {u"1.2.3", u"1.2.3.4.5", u"1..2.3", u"256.1.1.1", u"4294967296",
                               u"08", u"0x1g", u"", u"1.2.3.", u".1.2.3", u"a.b.c.d",
                               u"\u0661"}) {
    EXPECT_FALSE(ParseIPv4Host(host).has_value());
  }
}

constexpr OptionWord kKeepAll = option::kKeepScheme | option::kKeepPath | option::kKeepPort |
                                option::kKeepQuery | option::kPreserveCase;

std::string Technical(std::u16string_view url, OptionWord options = kKeepAll) {
  UrlStorage storage;
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a failed
  // parse the helper still goes on to write.
  EXPECT_TRUE(storage.Parse(url.data(), static_cast<std::uint32_t>(url.size()), options));
  string_t out;
  WriteTechnical(storage, out);
  return std::string(out.view());
}

TEST(OutputWriters, RewritesOnlyTheHost) {
  EXPECT_EQ(Technical(u"s://258/258"), "s://0.0.1.2/258");
  EXPECT_EQ(Technical(u"s://0x7f.0.0.01:80/p"), "s://127.0.0.1:80/p");
  EXPECT_EQ(Technical(u"s://1.2.3/p"), "s://1.2.3/p");
  // The leading "/" makes the whole text a path token, so the address in it is left alone.
  EXPECT_EQ(Technical(u"/1.2.3.4"), "/1.2.3.4");
  EXPECT_EQ(Technical(u"s://h:*/p"), "s://h*/p");
  EXPECT_EQ(Technical(u"s://258:*"), "s://0.0.1.2*");
}

TEST(OutputWriters, EncodesNonAsciiPerForm) {
  // U+1F600 takes two UTF-16 units, which must be joined before encoding to give the four bytes F0
  // 9F 98 80.
  const std::u16string url = u"s://h/\u00e9\U0001F600";
  EXPECT_EQ(Technical(url), "s://h/%C3%A9%F0%9F%98%80");

  UrlStorage storage;
  ASSERT_TRUE(storage.Parse(url.data(), static_cast<std::uint32_t>(url.size()), kKeepAll));
  string_t narrow;
  WriteUserFriendly(storage, narrow);
  EXPECT_EQ(narrow.view(), "s://h/\xC3\xA9\xF0\x9F\x98\x80");
  wstring_t wide;
  WriteUserFriendly(storage, wide);
  EXPECT_EQ(wide.view(), url);
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
