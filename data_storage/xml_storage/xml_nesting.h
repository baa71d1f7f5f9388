// How deep the parser would nest elements, found before it runs. The parser
// reads elements recursively, one call level per open element, so a
// document nested deeply enough would overflow the stack; this check walks
// the same grammar without recursion, reading every other construct (text,
// attributes, comments, declarations, CDATA, unknown tags) with the parser's
// own routines so that it sees exactly the elements the parser would. A
// DOCTYPE is one of those: the parser takes it up to its first '>' (inside
// an internal subset or a quote alike) and stops at a "]>" after it, so
// the check does too.
#pragma once

#include <cstdint>

namespace zun::data_storage {

// `text` is the NUL-terminated document followed by at least 8 more zero
// bytes (the parser may step past the terminator after a cut-off multi-byte
// character). Answers the start of the first element that would open
// deeper than `limit` levels (the document's first element is level 1), or
// null when there is none before the parser would stop. `max_depth` (may be
// null) receives the deepest level seen.
const char* FindNestingBeyond(const char* text, std::uint32_t limit,
                              std::uint32_t* max_depth = nullptr);

}  // namespace zun::data_storage
