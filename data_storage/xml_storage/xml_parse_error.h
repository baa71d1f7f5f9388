// Filling the parse-error record of a document that cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "zun/data_storage/xml_storage.h"

class TiXmlDocument;

namespace zun::data_storage {

// The record kind of a parser error id.
std::uint32_t XmlErrorKind(int parser_error_id) noexcept;

// The parser's own report: its description, line and column (from 1) and
// the kind of its error id.
void FillParseError(const TiXmlDocument& document, XmlParseError& record);

// An element at `at` (inside `text`) that opens deeper than `limit` levels.
void FillNestingError(const char* text, const char* at, std::uint32_t limit, XmlParseError& record);

// A DOCTYPE whose internal subset, opened at `at` (inside `text`), is not
// closed.
void FillUnclosedSubsetError(const char* text, const char* at, XmlParseError& record);

// A document without an element.
void FillNoElementError(XmlParseError& record);

// A document holding a zero byte (at its first one).
void FillEmbeddedNullError(const std::string& text, XmlParseError& record);

}  // namespace zun::data_storage
