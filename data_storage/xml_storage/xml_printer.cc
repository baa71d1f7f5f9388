#include "data_storage/xml_storage/xml_printer.h"

#include <array>
#include <vector>

#include <tinyxml.h>

namespace zun::data_storage {
namespace {

constexpr char kIndent[] = "    ";
constexpr char kLineBreak[] = "\r\n";

void Indent(std::size_t depth, std::string& out) {
  out.append(depth * (sizeof kIndent - 1), ' ');
}

// An element whose one child is a plain text keeps it on its own line.
bool HasSimpleText(const TiXmlElement& element) {
  const TiXmlNode* first = element.FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text && first == element.LastChild() && !text->CDATA();
}

void OpenTag(const TiXmlElement& element, std::string& out) {
  out += '<';
  out += element.ValueStr();
  for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
    out += ' ';
    out += a->NameTStr();
    // A value holding a double quote is put between single quotes, as the
    // library does; both quotes are escaped either way.
    const bool single = a->ValueStr().find('"') != std::string::npos;
    out += single ? "='" : "=\"";
    AppendEscaped(a->ValueStr(), out);
    out += single ? '\'' : '"';
  }
}

void Leaf(const TiXmlNode& node, std::size_t depth, bool simple, std::string& out) {
  if (const TiXmlText* text = node.ToText()) {
    if (text->CDATA()) {
      Indent(depth, out);
      out += "<![CDATA[";
      out += text->ValueStr();
      out += "]]>";
      out += kLineBreak;
    } else if (simple) {
      AppendEscaped(text->ValueStr(), out);
    } else {
      Indent(depth, out);
      AppendEscaped(text->ValueStr(), out);
      out += kLineBreak;
    }
    return;
  }
  Indent(depth, out);
  if (const TiXmlComment* comment = node.ToComment()) {
    out += "<!--";
    out += comment->ValueStr();
    out += "-->";
  } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
    out += "<?xml ";
    const auto field = [&](const char* name, const char* value) {
      if (!value || !*value) return;
      out += name;
      out += "=\"";
      out += value;
      out += "\" ";
    };
    field("version", declaration->Version());
    field("encoding", declaration->Encoding());
    field("standalone", declaration->Standalone());
    out += "?>";
  } else if (const TiXmlUnknown* unknown = node.ToUnknown()) {
    out += '<';
    out += unknown->ValueStr();
    out += '>';
  }
  out += kLineBreak;
}

}  // namespace

void AppendEscaped(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Characters that stand for themselves: runs of them are appended whole.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x100; ++c) plain[c] = true;
    for (const unsigned char c : {'&', '<', '>', '"', '\''}) plain[c] = false;
    return plain;
  }();
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* const run = p;
    while (p != end && kPlain[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, p);
    if (p == end) return;
    const char c = *p++;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default: {
        const char code[] = {'&', '#', 'x', kHex[static_cast<unsigned char>(c) >> 4],
                             kHex[c & 0xF], ';'};
        out.append(code, sizeof code);
      }
    }
  }
}

void PrintXml(const TiXmlDocument& document, std::string& out) {
  struct Open {
    const TiXmlElement* element;
    bool simple;
  };
  std::vector<Open> open;
  const TiXmlNode* node = document.FirstChild();
  for (;;) {
    while (!node) {
      if (open.empty()) return;
      const Open done = open.back();
      open.pop_back();
      if (!done.simple) Indent(open.size(), out);
      out += "</";
      out += done.element->ValueStr();
      out += '>';
      out += kLineBreak;
      node = done.element->NextSibling();
    }
    const bool simple = !open.empty() && open.back().simple;
    if (const TiXmlElement* element = node->ToElement()) {
      Indent(open.size(), out);
      OpenTag(*element, out);
      if (!element->FirstChild()) {
        out += " />";
        out += kLineBreak;
        node = element->NextSibling();
        continue;
      }
      out += '>';
      const bool simple_text = HasSimpleText(*element);
      if (!simple_text) out += kLineBreak;
      open.push_back({element, simple_text});
      node = element->FirstChild();
      continue;
    }
    Leaf(*node, open.size(), simple, out);
    node = node->NextSibling();
  }
}

}  // namespace zun::data_storage
