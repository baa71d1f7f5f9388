// The text of a typed value in an XML attribute or element text, and back.
//
//   tag                      written as                      read (by the tag the value has)
//   bool                     "1" / "0"                       integer rule, nonzero is true
//   8 to 32-bit integers     unsigned decimal of the value   integer rule, cut to the width
//                            sign-extended to 32 bits
//   64-bit integers          unsigned decimal                integer rule, 64 bits
//   double                   1.2345678901234567e+00          a number at the start
//   DateTime                 the raw count, decimal          integer rule, 64 bits
//   narrow string            UTF-8 of its wide form          UTF-8 to wide to narrow
//   wide string              UTF-8                           UTF-8
//   byte range, byte vector  upper-case hex, no blanks       pairs of hex digits
//
// Integer rule: blanks and tabs, then "0x"/"0X" and hexadecimal digits or
// else a decimal number (the C library's scanning of %llx / %llu: white
// space and a sign may come first, a minus negates modulo 2^64, a number
// beyond 64 bits reads as the largest); characters after the number are
// ignored. UTF-8 is written with a 4-byte sequence for a surrogate pair;
// reading takes 4-byte sequences and the 3-byte forms of surrogates alike,
// and turns any byte that starts no complete sequence into "?".
//
// A reference variant (tag + 0x4000) is read and stored through.
#pragma once

#include <string>
#include <string_view>

#include "zun/serialization/variant.h"

namespace zun::data_storage {

// Appends the text of `value` to `out`. Tags without a text form (empty,
// null, interface, object) are a caller error (internal check) and answer
// 0x8000004B with nothing appended; a narrow string the locale cannot
// convert answers 0x80000046. Throws BadAllocation.
result_t ToXmlText(const Variant& value, std::string& out);

// Stores `text` converted to the tag `value` has: 0, or 0x8000005D with the
// value unchanged when the text is not a form of that kind. Tags without a
// text form are a caller error (internal check) and leave the value with
// result 0. Throws BadAllocation.
result_t FromXmlText(std::string_view text, Variant& value);

}  // namespace zun::data_storage
