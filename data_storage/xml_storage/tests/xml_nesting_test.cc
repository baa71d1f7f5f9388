#include "data_storage/xml_storage/xml_nesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "data_storage/xml_storage/tests/random_xml.h"
#include "data_storage/xml_storage/xml_doctype.h"
#include "data_storage/xml_storage/xml_nesting_scan.h"
#include "data_storage/xml_storage/xml_nesting_walk.h"

namespace zun::data_storage {
namespace {

std::string Padded(std::string text) {
  text.append(8, '\0');
  return text;
}

// The text as the storage hands it to the check and the parser: padded,
// its internal subset blanked.
std::string Prepared(const std::string& text) {
  std::string padded = Padded(text);
  if (const auto subset = FindInternalSubset(padded.c_str()); subset && subset->closed())
    BlankInternalSubset(padded, *subset);
  return padded;
}

// A text that the storage refuses before the check: its subset is open.
bool Refused(const std::string& text) {
  const auto subset = FindInternalSubset(Padded(text).c_str());
  return subset && !subset->closed();
}

// The depth the walk sees.
std::uint32_t WalkedDepth(const std::string& text) {
  const std::string padded = Prepared(text);
  std::uint32_t depth = 0;
  EXPECT_EQ(WalkNesting(padded.c_str(), 0xFFFFFFFFu, &depth), nullptr);
  return depth;
}

// The scan's bound, or kNoNestingBound where it gives up.
std::uint32_t ScannedBound(const std::string& text) {
  return ScanNestingBound(Prepared(text).c_str(), 0xFFFFFFFEu);
}

struct Parsed {
  std::uint32_t depth = 0;  // how deep the parser went
  bool read = false;        // without an error
};

// What the parser itself makes of `text`. It links every element it began,
// also when it stops at an error, so its tree shows how deep it went.
Parsed Parse(const std::string& text) {
  const std::string padded = Prepared(text);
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
  return {deepest, !document.Error()};
}

std::uint32_t ParsedDepth(const std::string& text) { return Parse(text).depth; }

TEST(XmlNestingTest, CountsOpenElements) {
  for (const auto& [text, depth] : {std::pair<const char*, std::uint32_t>{"<a><b/><c><d>x</d></c></a>", 3},
                                    {"<?xml version='1.0'?><!-- <x><y> --><a attr='<b><c>'/>", 1},
                                    {"<a><![CDATA[<b><c>]]></a>", 1},
                                    {"<a x=1 y = \"</a>\"><b z='\"'/><c>&amp;&#60;&#x3c;</c></a>", 2}}) {
    EXPECT_EQ(WalkedDepth(text), depth) << text;
    EXPECT_EQ(ScannedBound(text), depth) << text;
  }
}

// Where the scan stops following the parser it says so, and the walk
// answers: an unusual character reference, a declaration inside an
// element, a byte order mark inside a tag, a document cut off.
TEST(XmlNestingTest, TheScanGivesUpWhereItCannotBeSure) {
  for (const char* text : {"<a>&#x</h>x1;<b/></a>", "<a>&#12a;</a>", "<a><?xml version='1'?></a>",
                           "<a \xEF\xBB\xBFx='1'/>", "<a><b>", "<a x='1></a>", "<a><!-- </a>"}) {
    EXPECT_EQ(ScannedBound(text), kNoNestingBound) << text;
  }
  // Beyond its limit it gives up too: only the walk says where.
  EXPECT_EQ(ScanNestingBound(Padded("<a><b><c/></b></a>").c_str(), 2), kNoNestingBound);
  EXPECT_EQ(ScanNestingBound(Padded("<a><b><c/></b></a>").c_str(), 3), 3u);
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
    EXPECT_GE(WalkedDepth(text), ParsedDepth(text)) << hide;
    EXPECT_GE(ScannedBound(text), ParsedDepth(text)) << hide;
    EXPECT_GE(ParsedDepth(text), 20u) << hide;
  }
}

// DOCTYPE forms, read by the check as the parser reads them once the
// internal subset is blanked: the declaration is one unknown node up to its
// first '>' outside the subset (a quote of an identifier hides none), and
// the root follows it.
TEST(XmlNestingTest, DoctypeIsReadAsFarAsTheParserReadsIt) {
  struct Case {
    const char* text;
    std::uint32_t depth;  // what the parser reaches
  };
  const Case cases[] = {
      {"<!DOCTYPE r [\n<!ELEMENT r ANY>\n]>\n<r/>", 1},
      {"<!DOCTYPE r>\n<r><e/></r>", 2},
      {"<!DOCTYPE r SYSTEM \"r.dtd\"><r><e/></r>", 2},
      {"<!DOCTYPE r PUBLIC \"-//x//DTD y//EN\" \"http://example.invalid/r.dtd\"><r/>", 1},
      {"<!DOCTYPE r SYSTEM \"a>b\"><r/>", 0},
      {"<!DOCTYPE r SYSTEM \"a]b\"><r><e/></r>", 2},
      {"<!DOCTYPE r [ ]><r><e/></r>", 2},
      {"<!DOCTYPE r [ %p; ]><r><e><e/></e></r>", 3},
      {"<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>]><r/>", 1},
      {"<!DOCTYPE r [<!ENTITY e \"]>\">]><r/>", 1},
      // Markup in a literal of the subset opens nothing.
      {"<!DOCTYPE r [<!ENTITY e '<r><r>'>]><r/>", 1},
      {"<!DOCTYPE r [<!-- ] -->]><r/>", 1},
      {"<!DOCTYPE r [<?pi ] ?>]><r/>", 1},
      {"<!DOCTYPE r [\n<!ELEMENT r ANY>\n<!ELEMENT e ANY>\n<!ENTITY v 'w'>\n]>\n<r><e/></r>", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsedDepth(c.text), c.depth) << c.text;
    EXPECT_EQ(WalkedDepth(c.text), c.depth) << c.text;
    // The scan may give up on a document the parser stops in.
    if (Parse(c.text).read) {
      EXPECT_EQ(ScannedBound(c.text), c.depth) << c.text;
    } else {
      EXPECT_GE(ScannedBound(c.text), c.depth) << c.text;
    }
  }
  // A subset left open never reaches the check.
  EXPECT_TRUE(Refused("<!DOCTYPE r [<!ELEMENT r ANY><r><e/></r>"));
  EXPECT_FALSE(Refused("<!DOCTYPE r [<!ELEMENT r ANY>]><r><e/></r>"));
}

// The check against the parser itself over many documents made of the
// pieces that change how it reads: the walk's depth is never below the
// parser's, the scan's bound (where it does not give up) never below the
// walk's, and below a limit the check refuses no document that the parser
// reads without an error. All read the text with its subset blanked; a
// text whose subset is left open is refused before.
TEST(XmlNestingTest, AgreesWithTheParser) {
  testing::RandomXml random(12345);
  int deep = 0, read = 0, read_with_subset = 0, refused = 0, trees = 0, scanned_trees = 0,
      open_subsets = 0;
  for (int n = 0; n < 20000; ++n) {
    const bool tree = n % 2 == 0;
    const std::string text = tree ? random.Tree(1 + n % 9) : random.Glued();
    if (Refused(text)) {
      ++open_subsets;
      continue;
    }
    const Parsed parsed = Parse(text);
    const std::uint32_t walked = WalkedDepth(text);
    ASSERT_GE(walked, parsed.depth) << text;
    const std::uint32_t bound = ScannedBound(text);
    if (bound != kNoNestingBound) {
      ASSERT_GE(bound, walked) << text;
      if (parsed.read) {
        ASSERT_EQ(bound, parsed.depth) << text;
      }
    }
    const std::uint32_t limit = 1 + n % 6;
    const std::string padded = Prepared(text);
    const bool too_deep = FindNestingBeyond(padded.c_str(), limit) != nullptr;
    if (parsed.read) {
      ASSERT_EQ(too_deep, parsed.depth > limit) << limit << " " << text;
      ++read;
      if (text.find("<!DOCTYPE") != std::string::npos && text.find('[') != std::string::npos &&
          parsed.depth > 0)
        ++read_with_subset;
    }
    refused += too_deep;
    if (parsed.depth > 3) ++deep;
    trees += tree;
    scanned_trees += tree && bound != kNoNestingBound;
  }
  // The documents reach some depth, many are read, some through a DOCTYPE
  // with an internal subset, and the limits refuse some; the scan follows
  // most trees to their end.
  EXPECT_GT(deep, 1000);
  EXPECT_GT(read, 5000);
  EXPECT_GT(read_with_subset, 300);
  EXPECT_GT(open_subsets, 100);
  EXPECT_GT(refused, 1000);
  EXPECT_GT(scanned_trees, trees / 2);
}

}  // namespace
}  // namespace zun::data_storage
