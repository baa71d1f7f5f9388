// Text forms of stored values, shared by the storages that keep values as
// text. Each form is either plain (a literal of the document, written as it
// is) or string (quoted and escaped by the storage); the comment of each pair
// says which.
//
// Readers answer 0, or 0x80000040 when the text is not a valid form of the
// kind (the output is then unchanged unless said otherwise). Writers replace
// their output and throw BadAllocation when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zun/data_storage/date_time.h"
#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun::value_text {

using datetime::DateTime;

// ---- Boolean (plain) ----

// "true" or "false".
std::string_view BooleanText(bool value) noexcept;
// Exactly "true" or "false"; any other text, other letter cases included, is
// refused.
result_t ParseBoolean(std::string_view text, bool& out) noexcept;

// ---- Double (plain) ----

// Scientific notation with 16 digits after the point, lower-case e and at
// least two exponent digits, independent of the locale: 1.0000000000000000e+00.
// Infinities and NaNs are written inf, -inf, nan and -nan.
void FormatDouble(double value, string_t& out);
// Leading white space is skipped, a sign may come first, and the characters
// after the number are ignored. Also reads what FormatDouble writes for
// infinities and NaNs. No number, or one beyond the range of a double, is
// refused.
result_t ParseDouble(std::string_view text, double& out) noexcept;

// ---- DateTime (string) ----

// The UTC calendar fields as YYYY-MM-DD hh:mm:ss.ffffff: the year without
// leading zeros, the fraction in microseconds (the 100-ns digit is dropped).
// Throws TimeSystemError for a value without calendar fields (the invalid
// value among them).
void FormatDateTime(DateTime value, string_t& out);
// The form FormatDateTime writes, nothing before or after it. A missing or
// different separator, a number that does not fit its field, a month of 0 or
// characters after the fraction are refused; fields out of range otherwise
// (month 13, February 30, ...) throw TimeSystemError from the calendar
// conversion.
result_t ParseDateTime(std::string_view text, DateTime& out);

// ---- Bytes (string) ----

// Each byte as two lower-case hexadecimal digits and a blank ("00 0a ff ");
// no bytes give an empty text.
void FormatHex(const std::uint8_t* bytes, std::size_t size, string_t& out);
// Blanks separate tokens of one or two hexadecimal digits (either case); a
// longer run is read as two-digit tokens from its left. Writes the bytes to
// `out` and their number to `count`, stopping at the first character that is
// neither (0x80000040) or when more than `limit` bytes would come
// (0x80000062); `count` then tells the bytes written so far.
// A text never gives more bytes than it has characters, so `out` may be the
// text's own buffer (decoding in place) and a limit of text.size() never
// stops it.
result_t ParseHex(std::string_view text, std::uint8_t* out, std::size_t limit,
                  std::size_t& count) noexcept;

}  // namespace zun::value_text
