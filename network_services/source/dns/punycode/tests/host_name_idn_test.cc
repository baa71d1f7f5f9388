#include "network_services/source/dns/punycode/host_name_idn.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::network_services::dns {
namespace {

struct Converted {
  result_t result;
  std::u16string text;
  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& c, std::ostream* os) {
  *os << std::hex << "0x" << static_cast<std::uint32_t>(c.result) << " \"";
  for (char16_t u : c.text) {
    if (u >= 0x20 && u < 0x7F) *os << static_cast<char>(u);
    else *os << "\\u" << static_cast<unsigned>(u);
  }
  *os << '"';
}

Converted ToAscii(std::u16string_view name) {
  wstring_t out(u"left over");
  const result_t r = HostNameToAscii(name, out);
  return {r, std::u16string(out.view())};
}

Converted ToUnicode(std::u16string_view name) {
  wstring_t out(u"left over");
  const result_t r = HostNameToUnicode(name, out);
  return {r, std::u16string(out.view())};
}

const std::u16string kLongLabel(257, u'a');

TEST(HostNameToAscii, EncodesTheLabelsThatNeedIt) {
  const struct {
    std::u16string name;
    Converted expected;
  } kCases[] = {
      {u"b\u00FCcher.abc", {0, u"xn--bcher-kva.abc"}},
      {u"b\u00FCcher\u3002abc", {0, u"xn--bcher-kva.abc"}},
      {u"b\u00FCcher\uFF0Eabc\uFF61d", {0, u"xn--bcher-kva.abc.d"}},
      {u"a..b.", {0, u"a..b."}},
      {u".", {0, u"."}},
      {u"", {0, u""}},
      {u"ABC.b\u00FCcher", {0, u"ABC.xn--bcher-kva"}},
      // A surrogate pair is one code point.
      {u"\U0001F600.x", {0, u"xn--e28h.x"}},
      {u"ok.\xD83D.no", {results::kUnspecified, u"ok."}},
      {u"ok.\xDE00", {results::kUnspecified, u"ok."}},
      {u"ok." + kLongLabel + u".b", {results::kOutOfSpace, u"ok."}},
      {std::u16string(256, u'a'), {0, std::u16string(256, u'a')}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToAscii(c.name), c.expected);
  // 256 units that encode to more than 256 characters.
  std::u16string scattered;
  for (int i = 0; i < 120; ++i) scattered.push_back(static_cast<char16_t>(0x4E00 + 97 * i));
  EXPECT_EQ(ToAscii(scattered).result, results::kUnspecified);
}

TEST(HostNameToUnicode, DecodesAceLabels) {
  const struct {
    std::u16string name;
    Converted expected;
  } kCases[] = {
      {u"XN--bcher-kva.abc", {0, u"b\u00FCcher.abc"}},
      {u"xN--bcher-kva", {0, u"b\u00FCcher"}},
      {u"xn--.xn-", {0, u"xn--.xn-"}},
      {u"a..b.", {0, u"a..b."}},
      // Only "." separates here.
      {u"a\u3002xn--bcher-kva", {0, u"a\u3002xn--bcher-kva"}},
      {u"ok.xn--bcher-kv!.x", {results::kUnspecified, u"ok."}},
      // U+0161 cut to 8 bits would read as "a" and give "bücher".
      {u"ok.xn--bcher-kv\u0161", {results::kUnspecified, u"ok."}},
      // Beyond the BMP: a surrogate pair, not the "." of its low 16 bits.
      {u"xn--ep7c", {0, u"\U0001002E"}},
      {u"xn--e28h", {0, u"\U0001F600"}},
      {u"ok." + kLongLabel, {results::kOutOfSpace, u"ok."}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToUnicode(c.name), c.expected);
}

TEST(HostNameIdn, RoundTripsThroughAscii) {
  for (std::u16string name : {u"b\u00FCcher.example", u"\u4ED6\u4EEC.\U0001F600.test",
                              u"plain.ascii", u"MiXeD.\u00C9cole"}) {
    const Converted ascii = ToAscii(name);
    ASSERT_EQ(ascii.result, 0);
    EXPECT_FALSE(HasNonAscii(ascii.text));
    EXPECT_EQ(ToUnicode(ascii.text), (Converted{0, name}));
  }
}

TEST(HostNameIdn, TellsAceAndNonAsciiText) {
  EXPECT_FALSE(HasAceLabel(u"xn--"));
  EXPECT_TRUE(HasAceLabel(u"xn--a"));
  EXPECT_TRUE(HasAceLabel(u"Xn--a"));
  EXPECT_TRUE(HasAceLabel(u"XN--a.b"));
  EXPECT_FALSE(HasAceLabel(u"xn-a-b"));
  EXPECT_FALSE(HasAceLabel(u"a.xn--b"));
  EXPECT_FALSE(HasNonAscii(u"abc\x7F"));
  EXPECT_TRUE(HasNonAscii(u"abc\x80"));
}

}  // namespace
}  // namespace zun::network_services::dns
