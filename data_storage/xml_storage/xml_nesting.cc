#include "data_storage/xml_storage/xml_nesting.h"

#include <string>
#include <vector>

#include <tinyxml.h>

namespace zun::data_storage {
namespace {

// The parser's own reading routines (protected statics of its base).
class Reader : public TiXmlBase {
 public:
  using TiXmlBase::IsAlpha;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

enum class Kind { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };

const char* Skip(const char* p, TiXmlEncoding encoding) {
  return p ? Reader::SkipWhiteSpace(p, encoding) : nullptr;
}

// What the parser makes of the construct at `p`.
Kind Identify(const char* p, TiXmlEncoding encoding) {
  p = Skip(p, encoding);
  if (!p || !*p || *p != '<') return Kind::kNone;
  if (Reader::StringEqual(p, "<?xml", true, encoding)) return Kind::kDeclaration;
  if (Reader::StringEqual(p, "<!--", false, encoding)) return Kind::kComment;
  if (Reader::StringEqual(p, "<![CDATA[", false, encoding)) return Kind::kCData;
  if (Reader::StringEqual(p, "<!", false, encoding)) return Kind::kUnknown;
  if (Reader::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
    return Kind::kElement;
  return Kind::kUnknown;
}

// A construct that holds no elements, read by the parser itself. A
// declaration's encoding goes to `declared`.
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
      text.SetCDATA(true);
      return text.Parse(p, nullptr, encoding);
    }
    default: {
      TiXmlUnknown unknown;
      return unknown.Parse(p, nullptr, encoding);
    }
  }
}

class Walk {
 public:
  explicit Walk(std::uint32_t limit) : limit_(limit) {}

  // The element at `p` with everything inside it, as the parser's element
  // reading goes; null where the parser would stop.
  const char* Element(const char* p, TiXmlEncoding encoding, const char** too_deep) {
    std::vector<std::string> open;  // end tags of the open elements
    for (;;) {
      // Start tag: '<', the name, attributes, then "/>" or '>'.
      const char* const start = Skip(p, encoding);
      if (!start || *start != '<') return nullptr;
      // The parser is one level deeper from here on, whatever follows.
      const auto level = static_cast<std::uint32_t>(open.size() + 1);
      if (level > max_) max_ = level;
      if (level > limit_) {
        *too_deep = start;
        return nullptr;
      }
      std::string name;
      p = Reader::ReadName(Skip(start + 1, encoding), &name, encoding);
      if (!p || !*p) return nullptr;
      bool entered = false;
      while (p && *p) {
        p = Skip(p, encoding);
        if (!p || !*p) return nullptr;
        if (*p == '/') {
          if (p[1] != '>') return nullptr;
          p += 2;
          break;
        }
        if (*p == '>') {
          ++p;
          entered = true;
          break;
        }
        p = attribute_.Parse(p, nullptr, encoding);
        if (!p || !*p) return nullptr;
      }
      if (!p) return nullptr;
      if (entered) {
        open.push_back("</" + name);
      } else if (open.empty()) {
        return p;  // an empty element at the top
      }
      // Content of the innermost open element, up to its end tag or the
      // next child element; repeated as elements close.
      for (;;) {
        if (open.empty()) return p;
        const char* with_blanks = p;
        p = Skip(p, encoding);
        bool child = false;
        while (p && *p) {
          if (*p != '<') {
            p = text_.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : with_blanks, nullptr,
                            encoding);
          } else if (Reader::StringEqual(p, "</", false, encoding)) {
            break;
          } else {
            const Kind kind = Identify(p, encoding);
            if (kind == Kind::kElement) {
              child = true;
              break;
            }
            if (kind == Kind::kNone) return nullptr;
            p = ReadLeaf(kind, p, encoding, nullptr);
          }
          with_blanks = p;
          p = Skip(p, encoding);
        }
        if (child) break;
        if (!p || !*p) return nullptr;
        const std::string& end_tag = open.back();
        if (!Reader::StringEqual(p, end_tag.c_str(), false, encoding)) return nullptr;
        p = Skip(p + end_tag.size(), encoding);
        if (!p || *p != '>') return nullptr;
        ++p;
        open.pop_back();
      }
    }
  }

  std::uint32_t max() const noexcept { return max_; }

 private:
  std::uint32_t limit_;
  std::uint32_t max_ = 0;
  // Reused for every attribute and text, so their buffers are too.
  TiXmlAttribute attribute_;
  TiXmlText text_{""};
};

}  // namespace

const char* FindNestingBeyond(const char* text, std::uint32_t limit, std::uint32_t* max_depth) {
  Walk walk(limit);
  const char* too_deep = nullptr;
  const char* p = text;
  if (p && *p) {
    TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
    p = Skip(p, encoding);
    while (p && *p) {
      const Kind kind = Identify(p, encoding);
      if (kind == Kind::kNone) break;
      std::string declared;
      p = kind == Kind::kElement ? walk.Element(p, encoding, &too_deep)
                                 : ReadLeaf(kind, p, encoding, &declared);
      if (too_deep) break;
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
  if (max_depth) *max_depth = walk.max();
  return too_deep;
}

}  // namespace zun::data_storage
