// Random documents for the differential tests of the nesting check: trees
// of elements with the constructs that change how far and how deep the
// parser reads (quoted attribute values holding markup, entities, comments,
// CDATA, processing instructions, declarations, DOCTYPE with identifiers
// and internal subsets, UTF-8 and byte order marks), and fragments of those
// glued at random. Most trees are well formed; some are damaged on purpose.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace zun::data_storage::testing {

class RandomXml {
 public:
  explicit RandomXml(std::uint32_t seed) : random_(seed) {}

  // A document of random `Fragments`.
  std::string Glued() {
    std::string text = Chance(3) ? "\xEF\xBB\xBF" : "";
    const int count = Between(1, 80);
    for (int i = 0; i < count; ++i) text += Pick(Fragments());
    return text;
  }

  // A prolog (declaration, DOCTYPE, comments) and one tree up to
  // `max_depth` levels, sometimes damaged by a fragment put in at random.
  std::string Tree(int max_depth) {
    std::string text = Chance(4) ? "\xEF\xBB\xBF" : "";
    if (Chance(2)) text += Pick({"<?xml version=\"1.0\"?>", "<?xml version='1.0' encoding='UTF-8'?>",
                                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                 "<?XML version='1.0' standalone='yes' ?>"});
    text += Blank();
    if (Chance(3)) text += "<!-- prolog > ] -->" + Blank();
    if (Chance(2)) text += Doctype() + Blank();
    Element(text, 1, max_depth);
    text += Blank();
    if (Chance(5)) text += "<!-- after -->";
    if (Chance(3)) {
      const std::size_t at = Between(0, static_cast<int>(text.size()));
      text.insert(at, Pick(Fragments()));
    }
    return text;
  }

  // The DOCTYPE declarations of the table tests and of `Tree`: no
  // identifier, a system or a public one, with or without an internal
  // subset of element, attribute-list, entity and notation declarations,
  // parameter entities, comments and processing instructions; quotes
  // holding '>' and ']'.
  std::string Doctype() {
    static const std::vector<std::string> identifiers = {
        "",
        " SYSTEM \"r.dtd\"",
        " SYSTEM 'r.dtd'",
        " PUBLIC \"-//Corvane//DTD Settings 1.0//EN\" \"http://example.invalid/r.dtd\"",
        " PUBLIC '-//Corvane//DTD Settings//EN' 'r.dtd'",
        " SYSTEM \"a>b.dtd\"",
        " SYSTEM \"a]b.dtd\"",
        " PUBLIC \"x\" 'a]>b'"};
    static const std::vector<std::string> declarations = {
        "<!ELEMENT r ANY>",
        "<!ELEMENT r (#PCDATA|e)*>",
        "<!ELEMENT e EMPTY>",
        "<!ATTLIST r a CDATA #IMPLIED b (x|y) \"x\">",
        "<!ATTLIST e c CDATA '>]'>",
        "<!ENTITY v \"value\">",
        "<!ENTITY t '<e>'>",
        "<!ENTITY q \"]>\">",
        "<!ENTITY % p SYSTEM \"p.ent\">",
        "%p;",
        "<!NOTATION n SYSTEM \"n\">",
        "<!-- a comment > ] -->",
        "<?pi a > b ?>",
        " ",
        "\n"};
    std::string text = "<!DOCTYPE r" + Pick(identifiers);
    if (!Chance(4)) {
      text += Blank() + "[";
      const int count = Between(0, 4);
      for (int i = 0; i < count; ++i) text += Blank() + Pick(declarations);
      text += Blank() + "]";
    }
    return text + Blank() + ">";
  }

 private:
  void Element(std::string& text, int depth, int max_depth) {
    const std::string name = Pick({"r", "e", "a", "_z", "x.y", "n:s", "\xC3\xA9l"});
    text += "<" + name;
    const int attributes = Between(0, 3);
    for (int i = 0; i < attributes; ++i)
      text += " " + std::string(1, static_cast<char>('a' + i)) + Pick({"=", " = "}) + Value();
    if (depth >= max_depth || Chance(8)) {
      text += Pick({"/>", " />"});
      return;
    }
    text += ">";
    // Mostly a child first, so that trees reach their depth.
    if (!Chance(5)) Element(text, depth + 1, max_depth);
    const int parts = Between(0, 3);
    for (int i = 0; i < parts; ++i) {
      switch (Between(0, 6)) {
        case 0:
        case 1:
          Element(text, depth + 1, max_depth);
          break;
        case 2:
          text += Pick({"text", " spaced  text ", "&amp;&lt;&#65;&#x42;", "caf\xC3\xA9 \xE2\x82\xAC",
                        "\r\n  ", "a > b", "]]>"});
          break;
        case 3:
          text += Pick({"<!-- <e> </e> -->", "<![CDATA[</e><e>]]>", "<?pi <e> ?>", "<!x <e>"});
          break;
        case 4:
          text += "<?xml version='1.0'?>";
          break;
        default:
          text += Blank();
      }
    }
    text += "</" + name + Pick({">", " >", "\n>"});
  }

  std::string Value() {
    return Pick({"'1'", "\"two\"", "'<e>'", "\"</e>\"", "'a\"b'", "\"a>b\"", "'&amp;&#x3C;'",
                 "\"caf\xC3\xA9\"", "bare", "''"});
  }

  std::string Blank() { return Pick({"", "", " ", "\n", "\r\n\t"}); }

  static const std::vector<std::string>& Fragments() {
    static const std::vector<std::string> fragments = {
        "<a>", "</a>", "<b x='", "'", "\"", "</b>", "/>", ">", "<!--", "-->", "<![CDATA[", "]]>",
        "<?xml version=\"", "?>", "<?xml encoding='UTF-8'?>", "<?xml encoding='latin1'?>",
        "<!DOCTYPE r [", "]>", "&#x", "&#", ";", "x", "1", "\xF0", "\xC3", "\xE2", "\xEF\xBB\xBF",
        " ", "\n", "=", "<", "< a>", "<_z>", "</_z>", "&amp;", "<a/>", "<b y=\"v\">", "</ a>",
        "<a z=1>", "<?pi ?>", "<!x>", "\t",
        // DOCTYPE pieces: identifiers, subsets and the quotes inside them.
        "<!DOCTYPE r>", "<!DOCTYPE r SYSTEM \"r>.dtd\">", "<!DOCTYPE r PUBLIC '-//x//y' 'z'",
        "[", "]", "<!ELEMENT r ANY>", "<!ATTLIST a x CDATA \"]>\">", "<!ENTITY e '<a>'>",
        "<!ENTITY % p 'v'>", "%p;",
        // Character references, byte order marks and tags the byte scan
        // must read as the parser does.
        "&#65;", "&#x41;", "&#X41;", "&#;", "<!-->", "<?XmL v='1'?>", "<a x=1/>", "</a\xEF\xBB\xBF>",
        "\xEF\xBF\xBE", "<a\xC3\xA9>", "</a\xC3\xA9>", "<a x='\xF0'>"};
    return fragments;
  }

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int one_in) { return Between(1, one_in) == 1; }
  std::string Pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(Between(0, static_cast<int>(from.size()) - 1))];
  }

  std::mt19937 random_;
};

}  // namespace zun::data_storage::testing
