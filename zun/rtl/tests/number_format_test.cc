#include "zun/rtl/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "zun/rtl/text_conversion.h"

namespace zun {
namespace {

struct Case {
  std::uint64_t value;
  unsigned base;
  std::uint32_t flags;
  std::int32_t width;
  char16_t fill;
  const char* expected;
};

constexpr std::uint32_t kDefault = FormatState::kSkipWs | FormatState::kDec;
constexpr std::uint32_t kShowBase = kDefault | FormatState::kShowBase;
constexpr std::uint32_t kInternal = kDefault | FormatState::kInternal;
constexpr std::uint32_t kLeft = kDefault | FormatState::kLeft;

constexpr Case kCases[] = {
    {0, 10, kDefault, 0, u' ', "0"},
    {255, 2, kDefault, 0, u' ', "11111111"},
    {255, 8, kDefault, 0, u' ', "377"},
    {255, 10, kDefault, 0, u' ', "255"},
    {255, 16, kDefault, 0, u' ', "ff"},
    {255, 36, kDefault, 0, u' ', "73"},
    {35, 36, kDefault, 0, u' ', "z"},
    {~std::uint64_t{0}, 2, kDefault, 0, u' ',
     "1111111111111111111111111111111111111111111111111111111111111111"},
    {~std::uint64_t{0}, 36, kDefault, 0, u' ', "3w5e11264sgsf"},
    {~std::uint64_t{0}, 16, kDefault, 0, u' ', "ffffffffffffffff"},
    // show-base gives a prefix only in bases 16 and 8
    {255, 16, kShowBase, 0, u' ', "0xff"},
    {255, 8, kShowBase, 0, u' ', "0377"},
    {255, 10, kShowBase, 0, u' ', "255"},
    {255, 2, kShowBase, 0, u' ', "11111111"},
    // padding: right (the default), internal, left
    {42, 10, kDefault, 6, u' ', "    42"},
    {255, 10, kInternal, 6, u'*', "***255"},
    {255, 16, kInternal | FormatState::kShowBase, 6, u'*', "0x**ff"},
    {255, 16, kShowBase, 6, u'*', "**0xff"},
    {255, 16, kLeft | FormatState::kShowBase, 6, u'*', "0xff**"},
    {255, 10, kDefault, 2, u'*', "255"},   // narrower than the text
    {255, 10, kDefault, -4, u'*', "255"},  // a negative width pads nothing
    // an adjust field that is not exactly one choice aligns right
    {7, 10, kDefault | FormatState::kLeft | FormatState::kInternal, 3, u'.', "..7"},
};

TEST(NumberFormatTest, WritesNarrowAndWide) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    FormatState state{c.flags, c.width, c.fill};
    string_t narrow("[");
    EXPECT_EQ(WriteInteger(narrow, c.value, c.base, state), 0);
    EXPECT_EQ(narrow, std::string("[") + c.expected);
    EXPECT_EQ(state.width, 0);  // the width applies to one item

    FormatState wide_state{c.flags, c.width, c.fill};
    wstring_t wide;
    EXPECT_EQ(WriteInteger(wide, c.value, c.base, wide_state), 0);
    EXPECT_EQ(Narrow(wide), c.expected);
  }
}

TEST(NumberFormatTest, EveryBaseRoundTrips) {
  for (unsigned base = 2; base <= 36; ++base) {
    for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{base - 1},
                                std::uint64_t{base}, std::uint64_t{123456789}, ~std::uint64_t{0}}) {
      FormatState state;
      string_t text;
      ASSERT_EQ(WriteInteger(text, value, base, state), 0);
      EXPECT_EQ(std::stoull(std::string(text.view()), nullptr, static_cast<int>(base)), value)
          << "base " << base << ": " << text.c_str();
    }
  }
}

TEST(NumberFormatTest, BasesOutsideTheDigitTableAreRefused) {
  for (unsigned base : {0u, 1u, 37u, 1000u}) {
    FormatState state{kDefault, 5, u'*'};
    string_t narrow("keep");
    wstring_t wide(u"keep");
    EXPECT_EQ(WriteInteger(narrow, 10, base, state), results::kInvalidArgument);
    EXPECT_EQ(WriteInteger(wide, 10, base, state), results::kInvalidArgument);
    EXPECT_EQ(narrow, "keep");
    EXPECT_EQ(wide, u"keep");
  }
}

TEST(NumberFormatTest, AGivenPrefixReplacesTheShowBaseOne) {
  FormatState state{kShowBase | FormatState::kInternal, 8, u'0'};
  wstring_t wide;
  EXPECT_EQ(WriteInteger(wide, 0xbeef, 16, state, u"#"), 0);
  EXPECT_EQ(wide, u"#000beef");
  state = FormatState{kShowBase, 0, u' '};
  string_t narrow;
  EXPECT_EQ(WriteInteger(narrow, 0xbeef, 16, state, ""), 0);  // given, though empty
  EXPECT_EQ(narrow, "beef");
}

TEST(NumberFormatTest, NarrowWriterFillsOnlyWithASingleByte) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  FormatState state{kDefault, 5, u'\u00E9'};  // two bytes in UTF-8
  string_t narrow;
  EXPECT_EQ(WriteInteger(narrow, 12, 10, state), 0);
  EXPECT_EQ(narrow, "12");
  state = FormatState{kDefault, 5, u'\xD800'};  // no form at all
  EXPECT_EQ(WriteInteger(narrow, 3, 10, state), 0);
  EXPECT_EQ(narrow, "123");
  state = FormatState{kDefault, 5, u'\u00E9'};
  wstring_t wide;
  EXPECT_EQ(WriteInteger(wide, 12, 10, state), 0);
  EXPECT_EQ(wide, u"\u00E9\u00E9\u00E912");
  std::setlocale(LC_ALL, saved.c_str());
}

// Any sink with Write and Fill takes the same order of padding.
struct RecordingSink {
  using char_type = char;
  std::string log;
  void Write(std::string_view text) { log += "[" + std::string(text) + "]"; }
  void Fill(std::size_t n) { log += "<" + std::to_string(n) + ">"; }
};

TEST(NumberFormatTest, WritePaddedOrder) {
  struct Row {
    Alignment alignment;
    const char* log;
  } rows[] = {
      {Alignment::kRight, "<3>[-][42]"},
      {Alignment::kInternal, "[-]<3>[42]"},
      {Alignment::kLeft, "[-][42]<3>"},
  };
  for (const Row& r : rows) {
    RecordingSink sink;
    EXPECT_EQ(WritePadded(sink, "-", "42", 6, r.alignment), 3u);
    EXPECT_EQ(sink.log, r.log);
  }
  RecordingSink sink;
  FormatState state{kLeft, 2, u' '};
  EXPECT_EQ(WritePadded(sink, "", "abc", state), 0u);
  EXPECT_EQ(sink.log, "[abc]");
  EXPECT_EQ(state.width, 0);
  EXPECT_EQ(FormatState::AlignmentOf(FormatState::kInternal), Alignment::kInternal);
  EXPECT_EQ(FormatState::AlignmentOf(0), Alignment::kRight);
}

}  // namespace
}  // namespace zun
