/*
 * Classifies the markup at a position and reads constructs without child elements through
 * temporary TinyXML nodes, so the position after them is the parser's own. ReadTopLevel calls
 * Identify first and passes its kind on to ReadLeaf.
 */
#include "data_storage/xml_storage/xml_nesting_parser.h"

namespace zun::data_storage::nesting {

Kind Identify(const char* p, TiXmlEncoding encoding) {
  p = Skip(p, encoding);
  if (!p || !*p || *p != '<') return Kind::kNone;
  if (Reader::StringEqual(p, "<?xml", true, encoding)) return Kind::kDeclaration;
  if (Reader::StringEqual(p, "<!--", false, encoding)) return Kind::kComment;
  if (Reader::StringEqual(p, "<![CDATA[", false, encoding)) return Kind::kCData;
  // Must follow the comment and CDATA tests, whose openings also start with "<!"; a DOCTYPE ends
  // up here.
  if (Reader::StringEqual(p, "<!", false, encoding)) return Kind::kUnknown;
  if (Reader::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
    return Kind::kElement;
  return Kind::kUnknown;
}

const char* ReadLeaf(Kind kind, const char* p, TiXmlEncoding encoding, std::string* declared) {
  switch (kind) {
    case Kind::kDeclaration: {
      TiXmlDeclaration declaration;
      p = declaration.Parse(p, nullptr, encoding);
      if (declared) *declared = declaration.Encoding();
      return p;
    }
    case Kind::kComment: {
      TiXmlComment comment;
      return comment.Parse(p, nullptr, encoding);
    }
    case Kind::kCData: {
      TiXmlText text("");
      // Set before Parse, which would otherwise read ordinary text up to the next '<'.
      text.SetCDATA(true);
      return text.Parse(p, nullptr, encoding);
    }
    default: {
      TiXmlUnknown unknown;
      return unknown.Parse(p, nullptr, encoding);
    }
  }
}

}  // namespace zun::data_storage::nesting
