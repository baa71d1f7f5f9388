#include "data_storage/xml_storage/xml_nesting_walk.h"

#include <string>
#include <vector>

#include <tinyxml.h>

#include "data_storage/xml_storage/xml_nesting_parser.h"

namespace zun::data_storage {
namespace {

using nesting::Identify;
using nesting::Kind;
using nesting::ReadLeaf;
using nesting::Reader;
using nesting::Skip;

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

const char* WalkNesting(const char* text, std::uint32_t limit, std::uint32_t* max_depth) {
  Walk walk(limit);
  const char* too_deep = nullptr;
  nesting::ReadTopLevel(text, [&](const char* p, TiXmlEncoding encoding) {
    p = walk.Element(p, encoding, &too_deep);
    return too_deep ? nullptr : p;
  });
  if (max_depth) *max_depth = walk.max();
  return too_deep;
}

}  // namespace zun::data_storage
