#include "data_storage/xml_storage/xml_doctype.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::data_storage {
namespace {

std::string Blanked(const std::string& text) {
  std::string padded = text + std::string(8, '\0');
  const auto subset = FindInternalSubset(padded.c_str());
  if (!subset) return "none";
  if (!subset->closed()) return "open at " + std::to_string(subset->open);
  BlankInternalSubset(padded, *subset);
  return padded.substr(0, text.size());
}

TEST(XmlDoctypeTest, BlanksTheSubsetButLineBreaksTabsAndCharacters) {
  struct Case {
    const char* text;
    std::string blanked;
  };
  const Case cases[] = {
      {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "<!DOCTYPE r [" + std::string(16, ' ') + "]><r/>"},
      {"<!DOCTYPE r [\r\n\t<!ENTITY e '\xC3\xA9'>\n]>",
       "<!DOCTYPE r [\r\n\t            \xC3\xA9  \n]>"},
      {"<!DOCTYPE r [<!ENTITY e \"]>\"><!-- ] --><?p ] ?>]>",
       "<!DOCTYPE r [" + std::string(34, ' ') + "]>"},
      {"<!DOCTYPE r SYSTEM 'a[b' [ x ]>", "<!DOCTYPE r SYSTEM 'a[b' [   ]>"},
      {"\xEF\xBB\xBF<?xml version='1.0'?><!-- [ --><?pi [ ?>\n<!DOCTYPE r [ x ]>",
       "\xEF\xBB\xBF<?xml version='1.0'?><!-- [ --><?pi [ ?>\n<!DOCTYPE r [   ]>"},
      // No subset: none, one after the root, one in a quote or in an element.
      {"<!DOCTYPE r SYSTEM 'r.dtd'><r/>", "none"},
      {"<r/><!DOCTYPE r [ x ]>", "none"},
      {"<!DOCTYPE r SYSTEM 'a[b><r/>", "none"},
      {"<r><![CDATA[<!DOCTYPE r [ x ]>]]></r>", "none"},
      {"<!-- <!DOCTYPE r [ x ]> --><r/>", "none"},
      // Left open, also by a quote or a comment that is not closed.
      {"<!DOCTYPE r [<!ELEMENT r ANY><r/>", "open at 12"},
      {"<!DOCTYPE r [<!ENTITY e ']>'><r/>", "open at 12"},
      {"<!DOCTYPE r [<!-- ]>", "open at 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Blanked(c.text), c.blanked) << c.text;
}

}  // namespace
}  // namespace zun::data_storage
