// The text of a typed value in a JSON scalar, and back.
//
//   tag                      written as                          read
//   bool                     plain true / false                   exactly true or false
//   8 to 64-bit integers     plain decimal                        [-]digits, all of the text
//   double                   plain 1.2345678901234567e+00         a number at the start
//   DateTime                 string 2026-03-05 07:08:09.123456    the same form (UTC)
//   narrow string            string, the bytes as they are        the bytes
//   wide string              string, UTF-8                        UTF-8 (invalid: 0x80000046)
//   byte range, byte vector  string "00 0a ff "                   hex digits, blanks between
//
// Reading goes by the tag the variant has; a reference variant is stored
// through. The kind of the stored text (plain or string) plays no part in
// reading. A text that is not a form of the kind answers 0x80000040 and
// leaves the value unchanged (an empty text read as an integer stores 0).
#pragma once

#include <string_view>

#include "data_storage/json/json_scalar.h"
#include "zun/serialization/variant.h"

namespace zun::data_storage {

// Fills `scalar`'s text and kind from `value`. Tags without a text form
// (empty, null, interface, object) are a caller error: internal check and
// 0x8000005D. 0x80000041 when the scalar has no memory for the text. Throws
// BadAllocation and, for a DateTime without calendar fields,
// TimeSystemError.
result_t ToJsonText(const Variant& value, json::JsonScalar& scalar);

// Converts `text` into `value` by its tag. An empty variant, or a tag
// without a text form, is a caller error: internal check and 0x8000006B.
// Throws BadAllocation and TimeSystemError as the conversions do.
result_t FromJsonText(std::string_view text, Variant& value);

}  // namespace zun::data_storage
