// The fast half of the nesting check (xml_nesting.h): a bound on how deep
// the parser nests elements, read byte by byte with no copy of any name,
// value or text. It follows the parser's grammar where the parser reads
// without an error (start and end tags, attributes quoted or not, text
// with its entities and multi-byte characters, comments, CDATA, unknown
// tags, the top level) and gives up wherever it cannot be sure to read as
// the parser does; so a bound it answers is never below the depth the
// parser reaches. Past an error of the parser it may count more than the
// parser would: the bound is only an upper one.
#pragma once

#include <cstdint>

namespace zun::data_storage {

inline constexpr std::uint32_t kNoNestingBound = 0xFFFFFFFFu;

// `text` as for FindNestingBeyond. Answers the deepest level (the
// document's first element is level 1) the parser can reach, when that is
// at most `limit`; kNoNestingBound when it may be deeper, or where the scan
// gave up.
std::uint32_t ScanNestingBound(const char* text, std::uint32_t limit);

}  // namespace zun::data_storage
