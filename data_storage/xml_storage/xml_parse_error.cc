/*
 * Fills an XmlParseError with a description, a position and a kind, either from the error a
 * TinyXML document holds or for a condition the caller has found, such as nesting past the limit
 * or an unclosed DOCTYPE subset. The description goes through SetDescription in each case; where
 * the caller has a place in the text, Locate turns it into line and column.
 */
#include "data_storage/xml_storage/xml_parse_error.h"

#include <tinyxml.h>

#include "zun/rtl/text_conversion.h"

namespace zun::data_storage {
namespace {

namespace kinds = xml_error_kinds;

// The parser's own texts (a protected table of its base).
class Texts : public TiXmlBase {
 public:
  // An id outside the table gives an empty string instead of a read beyond the array.
  static const char* Of(int id) noexcept {
    return id >= 0 && id < TIXML_ERROR_STRING_COUNT ? errorString[id] : "";
  }
};

void SetDescription(const char* text, XmlParseError& record) {
  record.description.clear();
  // Bytes are appended one at a time without decoding; the cast keeps those of 0x80 and above from
  // turning negative where char is signed.
  for (const char* p = text; *p; ++p) record.description.push_back(static_cast<unsigned char>(*p));
}

// Line and column from 1 of `at`, counted as the parser counts them: CR,
// LF and CR LF end lines, a tab moves to the next multiple of 4, and a
// UTF-8 sequence is one column.
void Locate(const char* text, const char* at, XmlParseError& record) {
  std::uint32_t line = 1, column = 1;
  for (const char* p = text; p < at; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n' || c == '\r') {
      // The LF is taken together with its CR only when it lies before `at`, so the loop never
      // steps past the position asked for.
      if (c == '\r' && p + 1 < at && p[1] == '\n') ++p;
      ++line;
      column = 1;
    } else if (c == '\t') {
      // From column 3 a tab leads to (2 / 4 + 1) * 4 + 1 = 5, and from column 5 to 9.
      column = ((column - 1) / 4 + 1) * 4 + 1;
    } else if ((c & 0xC0) != 0x80) {
      // Continuation bytes (10xxxxxx) are not counted, so the two bytes C3 A9 advance the column
      // by one.
      ++column;
    }
  }
  record.line = line;
  record.column = column;
}

}  // namespace

std::uint32_t XmlErrorKind(int id) noexcept {
  switch (id) {
    case TiXmlBase::TIXML_NO_ERROR:
      return kinds::kNone;
    case TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME:
      return kinds::kElementName;
    case TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE:
      return kinds::kElementValue;
    case TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES:
      return kinds::kAttributes;
    case TiXmlBase::TIXML_ERROR_PARSING_EMPTY:
      return kinds::kEmpty;
    case TiXmlBase::TIXML_ERROR_READING_END_TAG:
      return kinds::kEndTag;
    case TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN:
      return kinds::kUnknownNode;
    case TiXmlBase::TIXML_ERROR_PARSING_DECLARATION:
      return kinds::kDeclaration;
    case TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY:
      return kinds::kDocumentEmpty;
    case TiXmlBase::TIXML_ERROR_EMBEDDED_NULL:
      return kinds::kEmbeddedNull;
    case TiXmlBase::TIXML_ERROR_DOCUMENT_TOP_ONLY:
      return kinds::kDocumentTopOnly;
    default:  // general, opening file, element, comment, CDATA, beyond the table
      return kinds::kGeneral;
  }
}

void FillParseError(const TiXmlDocument& document, XmlParseError& record) {
  SetDescription(document.ErrorDesc(), record);
  // TinyXML counts row and column from 1 and gives 0 where it has no position, so the values are
  // taken over unchanged.
  record.line = static_cast<std::uint32_t>(document.ErrorRow());
  record.column = static_cast<std::uint32_t>(document.ErrorCol());
  record.kind = XmlErrorKind(document.ErrorId());
}

// `at` has to point into `text`, because Locate counts from the start of the text up to it.
void FillNestingError(const char* text, const char* at, std::uint32_t limit,
                      XmlParseError& record) {
  const std::string description =
      "Elements nested deeper than " + std::to_string(limit) + " levels.";
  SetDescription(description.c_str(), record);
  Locate(text, at, record);
  record.kind = kinds::kGeneral;
}

void FillUnclosedSubsetError(const char* text, const char* at, XmlParseError& record) {
  SetDescription("The internal subset of the DOCTYPE declaration has no closing ']'.", record);
  Locate(text, at, record);
  record.kind = kinds::kGeneral;
}

void FillNoElementError(XmlParseError& record) {
  SetDescription(Texts::Of(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY), record);
  record.line = 1;
  record.column = 1;
  record.kind = kinds::kDocumentEmpty;
}

void FillEmbeddedNullError(const std::string& text, XmlParseError& record) {
  SetDescription(Texts::Of(TiXmlBase::TIXML_ERROR_EMBEDDED_NULL), record);
  const std::size_t at = text.find('\0');
  // Without a zero byte the position is the end of the text. Locate compares pointers and does not
  // look for a terminator, so the length of the string decides where it stops.
  Locate(text.data(), text.data() + (at == std::string::npos ? text.size() : at), record);
  record.kind = kinds::kEmbeddedNull;
}

}  // namespace zun::data_storage
