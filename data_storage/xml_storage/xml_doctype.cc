#include "data_storage/xml_storage/xml_doctype.h"

#include <cstring>

#include <tinyxml.h>

#include "data_storage/xml_storage/xml_nesting_parser.h"

namespace zun::data_storage {
namespace {

constexpr char kDoctype[] = "<!DOCTYPE";
constexpr std::size_t kDoctypeLength = sizeof kDoctype - 1;

// Past the end of the construct that begins at `p` and ends with `end`, or
// null when the text ends first.
const char* Past(const char* p, const char* end) {
  const char* at = std::strstr(p, end);
  return at ? at + std::strlen(end) : nullptr;
}

// Past a quoted literal at `p`, or null when it is not closed.
const char* PastLiteral(const char* p) {
  const char* at = std::strchr(p + 1, *p);
  return at ? at + 1 : nullptr;
}

// The ']' that closes the subset whose content begins at `p`, or null.
const char* SubsetEnd(const char* p) {
  while (p && *p) {
    if (*p == ']') return p;
    if (std::strncmp(p, "<!--", 4) == 0) {
      p = Past(p + 4, "-->");
    } else if (std::strncmp(p, "<?", 2) == 0) {
      p = Past(p + 2, "?>");
    } else if (*p == '"' || *p == '\'') {
      p = PastLiteral(p);
    } else {
      ++p;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<InternalSubset> FindInternalSubset(const char* text) {
  const char* doctype = nullptr;
  // Up to the root element: a DOCTYPE after it is no longer read as one.
  nesting::ReadTopLevel(
      text, [](const char*, TiXmlEncoding) -> const char* { return nullptr; },
      [&](nesting::Kind kind, const char* p) {
        if (kind != nesting::Kind::kUnknown || std::strncmp(p, kDoctype, kDoctypeLength) != 0)
          return true;
        doctype = p;
        return false;
      });
  if (!doctype) return std::nullopt;
  // The name and the external identifier, whose literals may hold '[' and '>'.
  const char* p = doctype + kDoctypeLength;
  while (p && *p && *p != '[') {
    if (*p == '>') return std::nullopt;
    p = *p == '"' || *p == '\'' ? PastLiteral(p) : p + 1;
  }
  if (!p || !*p) return std::nullopt;
  InternalSubset subset;
  subset.declaration = static_cast<std::size_t>(doctype - text);
  subset.open = static_cast<std::size_t>(p - text);
  const char* close = SubsetEnd(p + 1);
  subset.close = close ? static_cast<std::size_t>(close - text) : InternalSubset::kUnclosed;
  return subset;
}

void BlankInternalSubset(std::string& text, const InternalSubset& subset) {
  if (!subset.closed() || subset.close > text.size()) return;
  for (std::size_t i = subset.open + 1; i < subset.close; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && c != '\r' && c != '\t' && c < 0x80) text[i] = ' ';
  }
}

void RestoreInternalSubset(TiXmlDocument& document, const std::string& blanked,
                           const char* original, const InternalSubset& subset) {
  for (TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    TiXmlUnknown* unknown = node->ToUnknown();
    if (!unknown || unknown->ValueStr().compare(0, kDoctypeLength - 1, kDoctype + 1) != 0) continue;
    // The node holds the text after the '<', up to the '>' that ended it.
    const std::size_t from = subset.declaration + 1;
    const std::string& value = unknown->ValueStr();
    if (blanked.compare(from, value.size(), value) == 0 &&
        std::strlen(original) >= from + value.size())
      unknown->SetValue(std::string(original + from, value.size()));
    return;
  }
}

}  // namespace zun::data_storage
