// What the nesting check shares with the parser: its reading routines and
// its reading of a document's top level, for the two ways the check reads
// elements (xml_nesting_walk.h, xml_nesting_scan.h).
#pragma once

#include <string>

#include <tinyxml.h>

namespace zun::data_storage::nesting {

// The parser's own reading routines and tables (protected statics of its
// base).
class Reader : public TiXmlBase {
 public:
  using TiXmlBase::IsAlpha;
  using TiXmlBase::IsAlphaNum;
  using TiXmlBase::IsWhiteSpace;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
  using TiXmlBase::utf8ByteTable;
};

enum class Kind { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };

inline const char* Skip(const char* p, TiXmlEncoding encoding) {
  return p ? Reader::SkipWhiteSpace(p, encoding) : nullptr;
}

// What the parser makes of the construct at `p`.
Kind Identify(const char* p, TiXmlEncoding encoding);

// A construct that holds no elements, read by the parser itself. A
// declaration's encoding goes to `declared`.
const char* ReadLeaf(Kind kind, const char* p, TiXmlEncoding encoding, std::string* declared);

// The document's top level as the parser reads it: declarations, comments,
// unknown nodes and elements in turn, in the encoding a byte order mark or
// the first declaration gives. `element(p, encoding)` reads the element at
// `p` and answers where the parser goes on, or null where it stops (also
// where the caller stops for reasons of its own). `leaf(kind, p)` sees
// every other construct before it is read and answers false to stop there.
template <class ReadElement, class SeeLeaf>
void ReadTopLevel(const char* text, ReadElement&& element, SeeLeaf&& leaf) {
  const char* p = text;
  if (!p || !*p) return;
  TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
  p = Skip(p, encoding);
  while (p && *p) {
    const Kind kind = Identify(p, encoding);
    if (kind == Kind::kNone) return;
    if (kind != Kind::kElement && !leaf(kind, p)) return;
    std::string declared;
    p = kind == Kind::kElement ? element(p, encoding) : ReadLeaf(kind, p, encoding, &declared);
    if (encoding == TIXML_ENCODING_UNKNOWN && kind == Kind::kDeclaration) {
      const char* e = declared.c_str();
      if (*e == 0 || Reader::StringEqual(e, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
          Reader::StringEqual(e, "UTF8", true, TIXML_ENCODING_UNKNOWN)) {
        encoding = TIXML_ENCODING_UTF8;
      } else {
        encoding = TIXML_ENCODING_LEGACY;
      }
    }
    p = Skip(p, encoding);
  }
}

template <class ReadElement>
void ReadTopLevel(const char* text, ReadElement&& element) {
  ReadTopLevel(text, element, [](Kind, const char*) { return true; });
}

}  // namespace zun::data_storage::nesting
