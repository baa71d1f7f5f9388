// The formatter's expansion of a format string against one record.
#pragma once

#include <cstddef>
#include <string_view>

#include "zun/rtl/trace.h"

namespace zun::services::trace {

// The prefix buffer: 1,023 bytes of text and a terminating zero.
inline constexpr std::size_t kPrefixBufferSize = 1024;

// Writes the expansion of `format` for `record` into `out` (zero-terminated)
// and answers its length. A single character is appended only while more
// than 2 bytes remain; a longer piece that does not fit with the terminating
// zero ends the expansion, keeping what was written before. Never fails: a
// time without local calendar fields prints its UTC fields.
std::size_t ExpandFormat(std::string_view format, const TraceRecord& record,
                         char (&out)[kPrefixBufferSize]) noexcept;

}  // namespace zun::services::trace
