#include "data_storage/xml_storage/xml_nesting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace zun::data_storage {
namespace {

std::string Padded(std::string text) {
  text.append(8, '\0');
  return text;
}

std::uint32_t ScannedDepth(const std::string& text) {
  const std::string padded = Padded(text);
  std::uint32_t depth = 0;
  EXPECT_EQ(FindNestingBeyond(padded.c_str(), 0xFFFFFFFFu, &depth), nullptr);
  return depth;
}

// How deep the parser really went: it links every element it began, also
// when it stops at an error.
std::uint32_t ParsedDepth(const std::string& text) {
  const std::string padded = Padded(text);
  TiXmlDocument document;
  document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  std::uint32_t deepest = 0;
  struct Item {
    const TiXmlNode* node;
    std::uint32_t depth;
  };
  std::vector<Item> pending{{&document, 0}};
  while (!pending.empty()) {
    const Item item = pending.back();
    pending.pop_back();
    for (const TiXmlNode* c = item.node->FirstChild(); c; c = c->NextSibling()) {
      if (!c->ToElement()) continue;
      deepest = std::max(deepest, item.depth + 1);
      pending.push_back({c, item.depth + 1});
    }
  }
  return deepest;
}

TEST(XmlNestingTest, CountsOpenElements) {
  EXPECT_EQ(ScannedDepth("<a><b/><c><d>x</d></c></a>"), 3u);
  EXPECT_EQ(ScannedDepth("<?xml version='1.0'?><!-- <x><y> --><a attr='<b><c>'/>"), 1u);
  EXPECT_EQ(ScannedDepth("<a><![CDATA[<b><c>]]></a>"), 1u);
}

TEST(XmlNestingTest, FindsTheFirstElementTooDeep) {
  std::string text = "<r>";
  for (int i = 0; i < 5; ++i) text += "<e>";
  const std::string padded = Padded(text);
  const char* at = FindNestingBeyond(padded.c_str(), 4);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at - padded.c_str(), 3 + 3 * 3);
  EXPECT_EQ(FindNestingBeyond(padded.c_str(), 6), nullptr);
}

// Text the parser takes as part of something else (a character cut off by
// a UTF-8 lead byte, an attribute value, an entity) must not close elements
// for the check either, or a document could hide its depth from it.
TEST(XmlNestingTest, ClosingTagsThatTheParserSwallowsDoNotCount) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& hide :
       {std::string("\xF0</h>"), std::string("&#x</h>x1;"), std::string("&#</h>#1;")}) {
    std::string text = bom;
    for (int i = 0; i < 20; ++i) text += "<a>" + hide;
    EXPECT_GE(ScannedDepth(text), ParsedDepth(text)) << hide;
    EXPECT_GE(ParsedDepth(text), 20u) << hide;
  }
}

// The check against the parser itself over many documents made of the
// pieces that change how it reads: it never sees less depth than the
// parser reaches.
TEST(XmlNestingTest, NeverSeesLessThanTheParser) {
  const std::vector<std::string> pieces = {"<a>",
                                           "</a>",
                                           "<b x='",
                                           "'",
                                           "\"",
                                           "</b>",
                                           "/>",
                                           ">",
                                           "<!--",
                                           "-->",
                                           "<![CDATA[",
                                           "]]>",
                                           "<?xml version=\"",
                                           "?>",
                                           "<?xml encoding='UTF-8'?>",
                                           "<?xml encoding='latin1'?>",
                                           "<!DOCTYPE r [",
                                           "]>",
                                           "&#x",
                                           "&#",
                                           ";",
                                           "x",
                                           "1",
                                           "\xF0",
                                           "\xC3",
                                           "\xE2",
                                           "\xEF\xBB\xBF",
                                           " ",
                                           "\n",
                                           "=",
                                           "<",
                                           "< a>",
                                           "<_z>",
                                           "</_z>",
                                           "&amp;",
                                           "<a/>",
                                           "<b y=\"v\">",
                                           "</ a>",
                                           "<a z=1>",
                                           "<?pi ?>",
                                           "<!x>",
                                           "\t"};
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 80);
  int deep = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text = (n % 3 == 0) ? "\xEF\xBB\xBF" : "";
    const int count = length(random);
    for (int i = 0; i < count; ++i) text += pieces[piece(random)];
    const std::uint32_t parsed = ParsedDepth(text);
    ASSERT_GE(ScannedDepth(text), parsed) << text;
    if (parsed > 3) ++deep;
  }
  EXPECT_GT(deep, 100) << "the documents reach some depth";
}

}  // namespace
}  // namespace zun::data_storage
