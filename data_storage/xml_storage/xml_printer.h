// The text of an XML document: four blanks of indentation per level, CR LF
// line ends, an element whose only child is a plain text on one line, an
// empty element as "<name />". Attribute values and texts are escaped in
// full (& < > " ' and every byte below 0x20), so every text reads back as
// it was. Works without recursion.
#pragma once

#include <string>

class TiXmlDocument;

namespace zun::data_storage {

// Appends the document's text to `out`. Throws std::bad_alloc.
void PrintXml(const TiXmlDocument& document, std::string& out);

// Appends `text` escaped for an attribute value or a text node.
void AppendEscaped(const std::string& text, std::string& out);

}  // namespace zun::data_storage
