// The JSON parser: one value from a span of bytes of outside input.
//
// It reads what the writer writes with the key separator ":" and is lenient
// beyond that: a trailing comma before "]" or "}" is skipped, keys may
// repeat, and anything that is not a string, object or array is a token up to
// the next white space, bracket, brace, comma or double quote, kept as a plain
// scalar unchecked (numbers, true, false, other words) except "null", which
// is an empty slot. Strings take the escapes \" \\ \/ \b \f \n \r \t and
// \uXXXX (a surrogate pair gives one 4-byte UTF-8 sequence; an unpaired
// surrogate its own 3-byte one); other bytes are kept as they are.
//
// It never reads outside the span, works without recursion, and refuses
// objects and arrays nested deeper than kMaxNestingDepth, so its stack, time
// and memory are bounded by the size of the input.
#pragma once

#include <cstddef>
#include <string_view>

#include "data_storage/json/json_value.h"

namespace zun::json {

// Reads the value at the start of `text` (after white space: blank, CR, LF,
// TAB) with everything inside it into `*slot`, with values from `allocator`,
// and skips the white space after it; what follows is not looked at.
// `*position` (may be null) receives the offset where reading stopped.
//
// Answers 0, or, with `*slot` null and nothing left allocated:
//   0x80000040  an unexpected character, a bad escape, an unterminated string,
//               or nesting deeper than kMaxNestingDepth
//   0x8000004C  a key not followed by ":"
//   0x8000006A  the text ended where a character was needed
//   0x80000041  no memory
//   0x80000046  a null `slot`
result_t ParseJson(std::string_view text, IAllocator* allocator, JsonSlot* slot,
                   std::size_t* position = nullptr) noexcept;

}  // namespace zun::json
