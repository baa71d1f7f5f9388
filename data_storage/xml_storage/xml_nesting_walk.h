// The exact half of the nesting check (xml_nesting.h): a walk of the
// parser's grammar without recursion, reading every construct but the
// elements themselves (text, attributes, comments, declarations, CDATA,
// unknown tags) with the parser's own routines, so that it sees exactly the
// elements the parser would. A DOCTYPE is one of those: the parser takes it
// up to its first '>' (inside an internal subset or a quote alike) and
// stops at a "]>" after it, so the walk does too. It runs at the parser's
// own speed.
#pragma once

#include <cstdint>

namespace zun::data_storage {

// `text` as for FindNestingBeyond. Answers the start of the first element
// that would open deeper than `limit` levels (the document's first element
// is level 1), or null when there is none before the parser would stop.
// `max_depth` (may be null) receives the deepest level seen.
const char* WalkNesting(const char* text, std::uint32_t limit, std::uint32_t* max_depth = nullptr);

}  // namespace zun::data_storage
