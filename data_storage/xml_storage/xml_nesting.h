// The nesting check of the XML storage: how deep the parser would nest
// elements, found before it runs. The parser reads elements recursively,
// one call level per open element, so a document nested deeply enough would
// overflow the stack. The check scans the text byte by byte for a bound
// first (xml_nesting_scan.h); only a document whose bound passes the limit,
// or that the scan does not follow, is walked with the parser's own
// routines (xml_nesting_walk.h), which find exactly where the parser would
// pass it.
#pragma once

#include <cstdint>

namespace zun::data_storage {

// `text` is the NUL-terminated document followed by at least 8 more zero
// bytes (the parser may step past the terminator after a cut-off multi-byte
// character), as the parser gets it: the storage blanks an internal subset
// first (xml_doctype.h). Answers the start of the first element that would open
// deeper than `limit` levels (the document's first element is level 1), or
// null when there is none before the parser would stop.
const char* FindNestingBeyond(const char* text, std::uint32_t limit);

}  // namespace zun::data_storage
