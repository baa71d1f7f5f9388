/*
 * Searches sample texts with the compiled pattern table and compares the exact set of matching
 * rows, so a pattern that matches too much fails just like one that matches too little. Further
 * tests hold the table's order and format ids to the source rows and to a written-out list, and
 * pin down where `^` matches. Expected rows count from 1, while the table is indexed from 0.
 */
#include "zun/rtl/module_data/text_patterns.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace zun {
namespace {

namespace xp = boost::xpressive;

// Rows numbered from 1, in table order.
std::set<int> MatchingRows(const std::string& text) {
  std::set<int> rows;
  const TextPatternTable& table = TextAgentPatterns();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The loop goes on after a match, so a text that fits several patterns reports all of them.
    if (xp::regex_search(text, table[i].regex)) rows.insert(static_cast<int>(i) + 1);
  }
  return rows;
}

struct Case {
  const char* text;
  std::set<int> rows;
};

class TextPatternsTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextPatternsTest, MatchesExactlyTheExpectedRows) {
  const Case& c = GetParam();
  EXPECT_EQ(MatchingRows(c.text), c.rows) << "text: " << c.text;
}

// An empty set means that no row may match. "From: x Saved by" gives row 2 alone, because row 1
// allows only spaces, tabs, quotes and opening angle brackets before "Saved by". " rem x" gives
// nothing, because row 6, unlike row 5, allows no leading blanks. "MyWScript.Echo" fails on the
// word boundary that row 8 demands.
INSTANTIATE_TEST_SUITE_P(
    Table, TextPatternsTest,
    ::testing::Values(
        // Mail: a saved message also counts as plain mail; case matters here.
        Case{"From: someone", {2}}, Case{"From: \"Saved by x", {1, 2}},
        Case{"From: \t<\" Saved by x", {1, 2}}, Case{"From: x Saved by", {2}},
        Case{"from: someone", {}}, Case{"Subject: x\nFrom: y", {2}}, Case{"xFrom: y", {}},
        Case{"Content-Location: http://a", {3}}, Case{"Content-Location: file:///c", {3}},
        Case{"Content-Location: ftp://a", {}}, Case{"<VisioDocument xmlns", {4}},
        Case{"<visiodocument ", {}},
        // Batch and script lines; (?i:...) makes only the group case-blind.
        Case{"  @ECHO off", {5}}, Case{"\t@echo off", {5}}, Case{"echo hi", {5}},
        Case{"xecho hi", {}}, Case{"@echooff", {}}, Case{"@REM note", {6}}, Case{"rem x", {6}},
        Case{" rem x", {}}, Case{"@echo off\r\nrem note\r\n", {5, 6}}, Case{"  Dim x", {7}},
        Case{"Dimension", {}}, Case{"WScript.Echo", {8}}, Case{"x = wscript.Arguments", {8}},
        Case{"MyWScript.Echo", {}}, Case{"Set x = CreateObject (", {9}},
        Case{"createobject(\"a\")", {9}}, Case{"Set x = CreateObjects(", {}},
        Case{"Set x = CreateObject", {}},
        // Mark-up.
        Case{"<!DOCTYPE HTML>", {10}}, Case{"<!doctype html>", {10}}, Case{"<HEAD>", {11}},
        Case{"<title>", {12}}, Case{"<Html>", {13}}, Case{"<body>", {14}}, Case{"<SCRIPT", {15}},
        Case{"<table", {16}}, Case{"</table>", {}}, Case{"<A HREF=", {17}},
        Case{"<a href=\"x\">", {17}}, Case{"<a  href=", {}},
        Case{"<html><head><title>t</title></head><body><script>WScript.Echo 1</script>",
             {8, 11, 12, 13, 14, 15}},
        // Nothing.
        Case{"plain text, nothing to see", {}}, Case{"", {}}));

TEST(TextPatterns, CompiledTableKeepsTheSourceOrderAndIds) {
  const TextPatternTable& table = TextAgentPatterns();
  for (std::size_t i = 0; i < kTextPatternCount; ++i)
    EXPECT_EQ(table[i].format_id, kTextPatternSources[i].format_id) << "row " << i + 1;
  // The ids are repeated here because the loop above only compares the table with its own source;
  // a changed id in kTextPatternSources would pass it unnoticed.
  const std::uint32_t expected[kTextPatternCount] = {
      0xe0919a60, 0xbe515c02, 0xe0919a60, 0x6b292e1f, 0xf469ff32, 0xf469ff32,
      0x5a0f32fe, 0x5a0f32fe, 0x5a0f32fe, 0x3b516e84, 0x3b516e84, 0x3b516e84,
      0x3b516e84, 0x3b516e84, 0x3b516e84, 0x3b516e84, 0x3b516e84};
  for (std::size_t i = 0; i < kTextPatternCount; ++i)
    EXPECT_EQ(kTextPatternSources[i].format_id, expected[i]) << "row " << i + 1;
  // A second call must answer the same object, not a table compiled anew.
  EXPECT_EQ(&TextAgentPatterns(), &table);
}

// `^` is a line-start anchor with no flag at all; match_not_bol takes away
// only the start of the text.
TEST(TextPatterns, CaretAnchorsAtLineStarts) {
  // Index 1 is row 2, the plain "From: " pattern.
  const xp::sregex& mail = TextAgentPatterns()[1].regex;
  EXPECT_TRUE(xp::regex_search(std::string("From: x"), mail));
  EXPECT_TRUE(xp::regex_search(std::string("a\nb\nFrom: x"), mail));
  // The start of the text is the only line start here, so nothing can match; in the next text the
  // newline still supplies one.
  EXPECT_FALSE(xp::regex_search(std::string("From: x"), mail, xp::regex_constants::match_not_bol));
  EXPECT_TRUE(
      xp::regex_search(std::string("a\nFrom: x"), mail, xp::regex_constants::match_not_bol));
}

}  // namespace
}  // namespace zun
