/*
 * Checks conversion between narrow text in the process locale and UTF-16, from whole strings down
 * to single characters. The fixture pins a UTF-8 locale and restores the old one, since the
 * conversions read that global state. Valid text must survive both directions, while invalid text
 * yields an error code together with the part before the fault, or an exception from the forms
 * that return a string. Further tests cover writing at a position, failed allocation and the
 * locale-independent UTF-16 encoder and decoder.
 */
#include "zun/rtl/text_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/text/tests/counting_allocator.h"

namespace zun {
namespace {

using namespace std::string_view_literals;

// The conversions follow the process locale; these tests pin it.
class TextConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null name setlocale just reports the current locale. The result must be copied at
    // once, as a later setlocale call may overwrite that storage.
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  }
  // Also undoes a locale that the test body itself has switched to.
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

struct RoundTrip {
  std::string_view narrow;
  std::u16string_view wide;
};
// The sv suffix in the last row keeps the length at 3; a view made from the plain literal would
// end at the embedded zero.
constexpr RoundTrip kRoundTrips[] = {
    {"", u""},
    {"plain ascii", u"plain ascii"},
    {"caf\xC3\xA9", u"caf\u00E9"},              // two bytes
    {"\xE2\x82\xAC 5", u"\u20AC 5"},            // three bytes
    {"x\xF0\x9F\x98\x80y", u"x\xD83D\xDE00y"},  // four bytes: a surrogate pair
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},      // the last code point
    {"a\0b"sv, u"a\0b"sv},                      // zero counts as one
};

TEST_F(TextConversionTest, RoundTripsInUtf8) {
  for (const RoundTrip& t : kRoundTrips) {
    SCOPED_TRACE(std::string(t.narrow));
    // The odd start value shows that the count is written even when the answer is 0, as in the
    // empty row.
    std::size_t count = 99;
    // Counts are in units of the target text: the euro row takes 5 bytes narrow but 3 units wide.
    EXPECT_EQ(CountNarrowBytes(t.wide.data(), t.wide.data() + t.wide.size(), count), 0);
    EXPECT_EQ(count, t.narrow.size());
    EXPECT_EQ(CountWideUnits(t.narrow.data(), t.narrow.data() + t.narrow.size(), count), 0);
    EXPECT_EQ(count, t.wide.size());

    // Existing contents must be replaced, not extended, when no position is given.
    string_t narrow("old contents");
    EXPECT_EQ(WideToNarrow(t.wide, narrow), 0);
    EXPECT_EQ(narrow.view(), t.narrow);
    wstring_t wide(u"old contents");
    EXPECT_EQ(NarrowToWide(t.narrow, wide), 0);
    EXPECT_EQ(wide.view(), t.wide);

    EXPECT_EQ(Widen(t.narrow).view(), t.wide);
    EXPECT_EQ(Narrow(t.wide).view(), t.narrow);
  }
}

TEST_F(TextConversionTest, InvalidNarrowTextKeepsTheValidPart) {
  // The first literal is split after \x80 because c and d are hex digits and would otherwise
  // become part of the escape.
  struct Case {
    std::string_view narrow;
    std::u16string_view valid;
  } cases[] = {
      {"ab\x80"
       "cd",
       u"ab"},                    // a stray continuation byte
      {"\xFF", u""},              // never a UTF-8 byte
      {"ok\xC3", u"ok"},          // cut short by the end of the range
      {"\xE2\x82", u""},          // likewise
      {"x\xED\xA0\x80", u"x"},    // an encoded surrogate
      {"\xF4\x90\x80\x80", u""},  // beyond 0x10FFFF
      {"\xC0\xAF", u""},          // an overlong form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.narrow));
    std::size_t count = 99;
    EXPECT_EQ(CountWideUnits(c.narrow.data(), c.narrow.data() + c.narrow.size(), count),
              results::kInvalidArgument);
    // Even on failure the count covers the valid start. For the first case it is 2, and conversion
    // does not resume at "cd" after the bad byte.
    EXPECT_EQ(count, c.valid.size());
    wstring_t out;
    EXPECT_EQ(NarrowToWide(c.narrow, out), results::kInvalidArgument);
    EXPECT_EQ(out.view(), c.valid);
    // With an output argument Widen returns the error code, unlike the form that returns a string
    // and throws.
    EXPECT_EQ(Widen(c.narrow, out), results::kInvalidArgument);
  }
}

TEST_F(TextConversionTest, LoneSurrogatesDoNotNarrow) {
  struct Case {
    std::u16string_view wide;
    std::string_view valid;
  } cases[] = {
      {u"a\xD800", "a"},      // high surrogate at the end
      {u"ab\xD800z", "ab"},   // high surrogate before a plain unit
      {u"\xDC00", ""},        // low surrogate alone
      {u"\xDE00\xD83D", ""},  // a pair in the wrong order
  };
  for (const Case& c : cases) {
    std::size_t count = 99;
    EXPECT_EQ(CountNarrowBytes(c.wide.data(), c.wide.data() + c.wide.size(), count),
              results::kInvalidArgument);
    // The count stops at the unpaired surrogate: "ab" before a lone 0xD800 gives 2, and the z
    // after it is not reached.
    EXPECT_EQ(count, c.valid.size());
    string_t out;
    EXPECT_EQ(WideToNarrow(c.wide.data(), c.wide.size(), out), results::kInvalidArgument);
    EXPECT_EQ(out.view(), c.valid);
  }
}

TEST_F(TextConversionTest, ConvertsIntoAPosition) {
  string_t out("prefix");
  // Everything from the position onward is replaced, even by something shorter: "pre" stays, "fix"
  // goes, and "XY" follows.
  EXPECT_EQ(WideToNarrow(u"XY", out, 3), 0);
  EXPECT_EQ(out, "preXY");
  EXPECT_EQ(WideToNarrow(u"!", out, out.size()), 0);
  EXPECT_EQ(out, "preXY!");

  string_t gap("ab");
  // Position 4 lies past the end of a 2-character string, so places 2 and 3 have to be filled
  // before z lands at 4.
  EXPECT_EQ(WideToNarrow(u"z", gap, 4), 0);
  EXPECT_EQ(gap.view(), "ab\0\0z"sv);  // new places are zeroed

  wstring_t wide(u"wide");
  // An empty source still cuts the output at the position.
  EXPECT_EQ(NarrowToWide("", wide, 2), 0);
  EXPECT_EQ(wide, u"wi");
  EXPECT_EQ(NarrowToWide("\xC3\xA9t\xC3\xA9", wide, 2), 0);
  EXPECT_EQ(wide, u"wi\u00E9t\u00E9");
}

TEST_F(TextConversionTest, EmptyAndNullRanges) {
  std::size_t count = 99;
  // Two null pointers form a valid empty range, and the count is still set.
  EXPECT_EQ(CountNarrowBytes(nullptr, nullptr, count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CountWideUnits(nullptr, nullptr, count), 0);
  EXPECT_EQ(count, 0u);
  string_t out("x");
  EXPECT_EQ(WideToNarrow(nullptr, 0, out), 0);
  EXPECT_TRUE(out.empty());
  // Null is accepted with length 0 alone; a length of 3 makes it an invalid argument.
  EXPECT_EQ(WideToNarrow(nullptr, 3, out), results::kInvalidArgument);
  const char16_t text[] = u"ab";
  // A range whose end comes before its beginning is rejected.
  EXPECT_EQ(CountNarrowBytes(text + 2, text, count), results::kInvalidArgument);
  EXPECT_TRUE(Widen(static_cast<const char*>(nullptr)).empty());
}

TEST_F(TextConversionTest, FailedAllocationLeavesTheOutput) {
  // Declared outside the inner scope so that it outlives both strings and can be checked after
  // they drop their references.
  testing::CountingAllocator alloc;
  {
    string_t out("abc", &alloc);
    wstring_t wide(u"abc", &alloc);
    // Failure is switched on after the short strings exist, so it is the longer results that need
    // a block and cannot get one.
    alloc.set_fail(true);
    EXPECT_EQ(WideToNarrow(u"a text too long for the inline buffer", out), results::kOutOfMemory);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(NarrowToWide("longer than seven", wide), results::kOutOfMemory);
    EXPECT_EQ(wide, u"abc");
    // This form has no result code to return, so the failed allocation arrives as an exception.
    EXPECT_THROW(Widen("longer than seven", &alloc), BadAllocation);
  }
  EXPECT_EQ(alloc.refs(), 0u);
}

TEST_F(TextConversionTest, ThrowingFormsThrowBadCast) {
  try {
    (void)Widen("bad \xFF byte");
    FAIL() << "no exception";
  } catch (const std::bad_cast& e) {
    EXPECT_STREQ(e.what(), "bad cast");
  }
  EXPECT_THROW((void)Narrow(u"\xD800"), BadCast);
  EXPECT_THROW((void)Widen(std::string("\xC3")), BadCast);

  testing::CountingAllocator alloc;
  {
    const wstring_t w = Widen("on the test allocator", &alloc);
    EXPECT_EQ(w.allocator(), &alloc);
    // The text has to sit in a block from this allocator; merely remembering the allocator would
    // not satisfy this.
    EXPECT_TRUE(alloc.owns(w.data()));
    const string_t n = Narrow(w, &alloc);
    EXPECT_EQ(n, "on the test allocator");
  }
  EXPECT_EQ(alloc.live_blocks(), 0u);
}

TEST_F(TextConversionTest, OneCharacter) {
  char bytes[kMaxMultiByteLength];
  // Zero is an ordinary character of one byte. A return of 0 is kept for values that cannot be
  // encoded, such as the surrogate and the out-of-range value below.
  EXPECT_EQ(NarrowChar(0, bytes), 1u);
  EXPECT_EQ(bytes[0], '\0');
  EXPECT_EQ(NarrowChar(U'A', bytes), 1u);
  EXPECT_EQ(bytes[0], 'A');
  ASSERT_EQ(NarrowChar(U'\u20AC', bytes), 3u);
  EXPECT_EQ(std::string_view(bytes, 3), "\xE2\x82\xAC");
  EXPECT_EQ(NarrowChar(U'\U0001F600', bytes), 4u);
  EXPECT_EQ(NarrowChar(0xD800, bytes), 0u);
  EXPECT_EQ(NarrowChar(0x110000, bytes), 0u);

  char32_t c = 1;
  const std::string_view euro = "\xE2\x82\xAC!";
  EXPECT_EQ(WidenChar(euro.data(), euro.data() + euro.size(), c), 3u);
  EXPECT_EQ(c, U'\u20AC');
  EXPECT_EQ(WidenChar(euro.data(), euro.data() + 2, c), 0u);  // cut by the range
  const char zero[] = {'\0', 'x'};
  // Length 1 with the value 0 is a decoded zero, so callers must tell failure by the length and
  // not by the character.
  EXPECT_EQ(WidenChar(zero, zero + 2, c), 1u);
  EXPECT_EQ(c, 0u);
  const char bad[] = "\x80";
  EXPECT_EQ(WidenChar(bad, bad + 1, c), 0u);
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

TEST_F(TextConversionTest, WideningAnEmptyRangeIsACallerError) {
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  const char text[] = "x";
  char32_t c = 7;
  // An empty range returns 0, clears the 7 in the output and raises a check. The second call
  // behaves the same but adds no further report.
  EXPECT_EQ(WidenChar(text, text, c), 0u);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(WidenChar(text, text, c), 0u);
  EXPECT_EQ(g_checks, 1);
  platform::SetInternalCheckHook(previous);
}

TEST_F(TextConversionTest, FollowsTheLocaleInsteadOfAssumingUtf8) {
  // Replaces the locale pinned by SetUp, so the same bytes that were valid UTF-8 now stop the
  // conversion after "caf".
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);  // ASCII in this C library
  wstring_t wide;
  EXPECT_EQ(NarrowToWide("caf\xC3\xA9", wide), results::kInvalidArgument);
  EXPECT_EQ(wide, u"caf");
  string_t narrow;
  EXPECT_EQ(WideToNarrow(u"caf\u00E9", narrow), results::kInvalidArgument);
  EXPECT_EQ(narrow, "caf");
  EXPECT_EQ(Narrow(u"plain"), "plain");
}

// For 0x1F600, subtracting 0x10000 leaves 0xF600; its upper bits 0x3D give 0xD83D and its low ten
// bits 0x200 give 0xDE00. A lone surrogate passes through as one unit, and a value above 0x10FFFF
// writes nothing.
TEST(Utf16Test, Encode) {
  struct Case {
    char32_t code_point;
    std::size_t units;
    char16_t first, second;
  } cases[] = {
      {0x41, 1, 0x41, 0},           {0xFFFF, 1, 0xFFFF, 0},       {0xD800, 1, 0xD800, 0},
      {0x10000, 2, 0xD800, 0xDC00}, {0x1F600, 2, 0xD83D, 0xDE00}, {0x10FFFF, 2, 0xDBFF, 0xDFFF},
      {0x110000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Zeroed so that units the encoder leaves alone compare equal to the 0 in the table.
    char16_t out[2] = {};
    EXPECT_EQ(EncodeUtf16(c.code_point, out), c.units)
        << std::hex << static_cast<std::uint32_t>(c.code_point);
    EXPECT_EQ(out[0], c.first);
    EXPECT_EQ(out[1], c.second);
  }
}

// An unpaired surrogate is returned as itself with length 1, so a caller can move on and decide
// whether to reject it. Length 0 is what an empty range gives.
TEST(Utf16Test, Decode) {
  struct Case {
    std::u16string_view text;
    std::size_t units;
    char32_t code_point;
  } cases[] = {
      {u"A", 1, 0x41},
      {u"\xD800\xDC00", 2, 0x10000},
      {u"\xDBFF\xDFFFz", 2, 0x10FFFF},
      {u"\xD800", 1, 0xD800},   // a lone high surrogate at the end
      {u"\xD800z", 1, 0xD800},  // followed by no low surrogate
      {u"\xDC00\xD800", 1, 0xDC00},
  };
  for (const Case& c : cases) {
    char32_t out = 0;
    EXPECT_EQ(DecodeUtf16(c.text.data(), c.text.data() + c.text.size(), out), c.units);
    EXPECT_EQ(out, c.code_point);
  }
  const char16_t pair[] = u"\xD800\xDC00";
  char32_t out = 0;
  EXPECT_EQ(DecodeUtf16(pair, pair + 1, out), 1u);  // the low half lies past the end
  EXPECT_EQ(out, 0xD800u);
  EXPECT_EQ(DecodeUtf16(pair, pair, out), 0u);
}

}  // namespace
}  // namespace zun
