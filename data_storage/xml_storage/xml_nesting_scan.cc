#include "data_storage/xml_storage/xml_nesting_scan.h"

#include <cstring>

#include <tinyxml.h>

#include "data_storage/xml_storage/xml_nesting_parser.h"

namespace zun::data_storage {
namespace {

using nesting::Reader;

// How a byte stops the run of plain ones inside text or a quoted value.
enum Stop : std::uint8_t {
  kPlain = 0,
  kEnd,         // the terminator: '<' for text, the quote for a value
  kAmpersand,   // an entity may begin
  kSequence,    // a UTF-8 lead byte: the parser takes it with its followers
  kZero,        // the end of the document
};

// The parser's classes of bytes in one encoding, from its own predicates.
struct Classes {
  std::uint8_t text[256];
  std::uint8_t single_quoted[256];
  std::uint8_t double_quoted[256];
  std::uint8_t length[256];  // of a character starting with the byte
  bool space[256];
  bool name_start[256];
  bool name[256];
  bool unquoted_end[256];  // ends a value without quotes

  void Fill(TiXmlEncoding encoding) {
    for (int i = 0; i < 256; ++i) {
      const auto c = static_cast<unsigned char>(i);
      length[i] = static_cast<std::uint8_t>(
          encoding == TIXML_ENCODING_UTF8 ? Reader::utf8ByteTable[i] : 1);
      const std::uint8_t stop = c == 0             ? kZero
                                : c == '&'         ? kAmpersand
                                : length[i] != 1   ? kSequence
                                                   : kPlain;
      text[i] = c == '<' ? std::uint8_t{kEnd} : stop;
      single_quoted[i] = c == '\'' ? std::uint8_t{kEnd} : stop;
      double_quoted[i] = c == '"' ? std::uint8_t{kEnd} : stop;
      space[i] = c != 0 && Reader::IsWhiteSpace(static_cast<int>(c));
      name_start[i] = Reader::IsAlpha(c, encoding) || c == '_';
      name[i] = c != 0 && (Reader::IsAlphaNum(c, encoding) || c == '_' || c == '-' || c == '.' ||
                           c == ':');
      unquoted_end[i] = c == 0 || space[i] || c == '/' || c == '>' || c == '\'' || c == '"';
    }
  }
};

std::uint8_t At(const char* p) noexcept { return static_cast<unsigned char>(*p); }

class Scan {
 public:
  explicit Scan(std::uint32_t limit) noexcept : limit_(limit) {}

  bool gave_up() const noexcept { return gave_up_; }
  std::uint32_t max() const noexcept { return max_; }

  // The element at `p` (its '<', a name start after it) with everything in
  // it; answers where the parser goes on, or null where the scan gives up.
  const char* Element(const char* p, TiXmlEncoding encoding) {
    // The classes are those of the encoding of the first element; a later
    // one read in another is not followed.
    if (!filled_) {
      classes_.Fill(encoding);
      encoding_ = encoding;
      filled_ = true;
    } else if (encoding != encoding_) {
      return GiveUp();
    }
    const Classes& c = classes_;
    std::uint32_t depth = 0;
    for (;;) {
      // A start tag: the name, the attributes, then "/>" or '>'.
      if (++depth > limit_) return GiveUp();
      if (depth > max_) max_ = depth;
      p = SkipName(p + 1);
      bool empty = false;
      for (;;) {
        p = SkipSpaceInTag(p);
        if (!p) return nullptr;
        if (*p == '>') {
          ++p;
          break;
        }
        if (*p == '/') {
          if (p[1] != '>') return GiveUp();
          p += 2;
          empty = true;
          break;
        }
        if (!c.name_start[At(p)]) return GiveUp();
        p = SkipSpaceInTag(SkipName(p));
        if (!p || *p != '=') return GiveUp();
        p = SkipSpaceInTag(p + 1);
        if (!p) return nullptr;
        if (*p == '\'' || *p == '"') {
          p = Until(p + 1, *p == '"' ? c.double_quoted : c.single_quoted);
          if (!p) return nullptr;
          ++p;  // the closing quote
        } else {
          while (!c.unquoted_end[At(p)]) ++p;
          // A quote in it or the end of the text: the parser stops.
          if (*p == 0 || *p == '\'' || *p == '"') return GiveUp();
        }
      }
      if (empty) --depth;
      // The content of the innermost open element, up to a child element
      // or its end tag; repeated as elements close.
      for (;;) {
        if (depth == 0) return p;
        while (c.space[At(p)]) ++p;
        if (*p != '<') {
          // Text; a byte order mark the parser skips as white space is a
          // character of three bytes here, which comes to the same.
          p = Until(p, c.text);
          if (!p) return nullptr;
          continue;
        }
        const char next = p[1];
        if (next == '/') {
          // Whatever the name, the parser either closes the innermost
          // element here or stops.
          p = SkipSpaceInTag(SkipName(p + 2));
          if (!p || *p != '>') return GiveUp();
          ++p;
          --depth;
        } else if (next == '!') {
          if (p[2] == '-' && p[3] == '-') {
            p = After(p + 4, "-->");
          } else if (std::strncmp(p + 2, "[CDATA[", 7) == 0) {
            p = After(p + 9, "]]>");
          } else {
            p = AfterUnknown(p);
          }
          if (!p) return nullptr;
        } else if (c.name_start[At(p + 1)]) {
          break;  // a child element
        } else if (next == '?' && Reader::StringEqual(p, "<?xml", true, encoding_)) {
          return GiveUp();  // a declaration: attributes whose quotes may hide '>'
        } else {
          p = AfterUnknown(p);
          if (!p) return nullptr;
        }
      }
    }
  }

 private:
  const char* GiveUp() noexcept {
    gave_up_ = true;
    return nullptr;
  }

  const char* SkipName(const char* p) const noexcept {
    while (classes_.name[At(p)]) ++p;
    return p;
  }

  // White space between the parts of a tag. Null (giving up) at a byte
  // order mark, which the parser skips there in one encoding only.
  const char* SkipSpaceInTag(const char* p) noexcept {
    while (classes_.space[At(p)]) ++p;
    if (At(p) == 0xEF) return GiveUp();
    return p;
  }

  // Text or a quoted value from `p` to its terminator, with the parser's
  // characters: a UTF-8 sequence whole (it may take a '<' or a quote with
  // it), a character reference whole. Null (giving up) at the end of the
  // document, a byte the parser refuses, or an unusual reference.
  const char* Until(const char* p, const std::uint8_t* stops) noexcept {
    for (;;) {
      while (stops[At(p)] == kPlain) ++p;
      switch (stops[At(p)]) {
        case kEnd:
          return p;
        case kSequence: {
          const std::uint8_t length = classes_.length[At(p)];
          if (length == 0) return GiveUp();
          // The parser steps over every byte of the sequence, even past
          // the end of the text into its padding; the zero there stops it.
          for (std::uint8_t i = 1; i < length; ++i)
            if (p[i] == 0) return GiveUp();
          p += length;
          break;
        }
        case kAmpersand:
          p = AfterAmpersand(p);
          if (!p) return GiveUp();
          break;
        default:
          return GiveUp();
      }
    }
  }

  // After the '&' at `p`: past "&#digits;" or "&#xhex;" as the parser takes
  // them; past the '&' alone for anything else but another "&#", which
  // gives null. A named entity, or a '&' the parser keeps as it is, holds
  // nothing but letters and ';', so reading on from the next byte comes to
  // the same.
  static const char* AfterAmpersand(const char* p) noexcept {
    if (p[1] != '#') return p + 1;
    const char* q = p + 2;
    const bool hex = *q == 'x';
    if (hex) ++q;
    const char* const digits = q;
    while (q - digits < 8 &&
           ((*q >= '0' && *q <= '9') ||
            (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')))))
      ++q;
    return q != digits && *q == ';' ? q + 1 : nullptr;
  }

  // Past the first `end` at or after `p`; null (giving up) when there is none.
  const char* After(const char* p, const char* end) noexcept {
    const char* const found = std::strstr(p, end);
    if (!found) return GiveUp();
    return found + std::strlen(end);
  }

  // An unknown tag at `p`: past the first '>' after its '<'.
  const char* AfterUnknown(const char* p) noexcept {
    const char* const found = std::strchr(p + 1, '>');
    if (!found) return GiveUp();
    return found + 1;
  }

  const std::uint32_t limit_;
  TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
  bool filled_ = false;
  Classes classes_;
  std::uint32_t max_ = 0;
  bool gave_up_ = false;
};

}  // namespace

std::uint32_t ScanNestingBound(const char* text, std::uint32_t limit) {
  Scan scan(limit);
  nesting::ReadTopLevel(text, [&](const char* p, TiXmlEncoding encoding) {
    return scan.Element(p, encoding);
  });
  return scan.gave_up() ? kNoNestingBound : scan.max();
}

}  // namespace zun::data_storage
