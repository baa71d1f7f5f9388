// Conversions between narrow text in the process's multi-byte encoding (the C
// library's current LC_CTYPE, set by the host, not by the framework) and wide
// UTF-16 framework strings.
//
// Wide text is walked as UTF-16: a surrogate pair is one character; an
// unpaired surrogate is a character of its own, which no encoding accepts.
// Narrow text that decodes to a character outside the Basic Multilingual
// Plane becomes a surrogate pair, so a wide count is a count of UTF-16 units.
//
// Conversions answer result codes and never throw, except Widen and Narrow
// without an output argument. Invalid text answers 0x80000046 ("Invalid
// argument") and leaves the part converted before the fault in the output;
// a failed allocation answers 0x80000041 ("Out of memory") and leaves the
// output as it was.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <typeinfo>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

// std::bad_cast with the framework's text.
class BadCast : public std::bad_cast {
 public:
  const char* what() const noexcept override { return "bad cast"; }
};

// Room for the multi-byte form of one character in any encoding.
inline constexpr std::size_t kMaxMultiByteLength = MB_LEN_MAX;

// ---- One character ----

// Writes the multi-byte form of `code_point` and answers its length; 0 when
// the encoding has no form for it (surrogates and values above 0x10FFFF
// included). Zero writes one zero
// byte and answers 1.
std::size_t NarrowChar(char32_t code_point, char (&out)[kMaxMultiByteLength]) noexcept;

// Decodes the multi-byte character at `begin` (not reading at or past `end`)
// and answers its length; 0 when it is invalid or incomplete. A zero byte
// gives zero and 1. An empty range is a caller error (internal check) and
// answers 0.
std::size_t WidenChar(const char* begin, const char* end, char32_t& out) noexcept;

// UTF-16 form of `code_point` in `out`: answers 1 below 0x10000, 2 for a
// surrogate pair, 0 (nothing written) above 0x10FFFF.
std::size_t EncodeUtf16(char32_t code_point, char16_t (&out)[2]) noexcept;

// The code point at `place`: a high surrogate followed (before `end`) by a
// low one gives the pair's code point and 2; any other unit is given as it is
// and 1. An empty range answers 0.
std::size_t DecodeUtf16(const char16_t* place, const char16_t* end, char32_t& out) noexcept;

// ---- Counting ----

// The number of narrow bytes [begin, end) needs (a zero unit counts one).
// On invalid text answers 0x80000046 with the count of the valid part.
result_t CountNarrowBytes(const char16_t* begin, const char16_t* end, std::size_t& count) noexcept;

// The number of UTF-16 units [begin, end) gives (a zero byte counts one). A
// character that is invalid or runs past `end` answers 0x80000046 with the
// count of the valid part.
result_t CountWideUnits(const char* begin, const char* end, std::size_t& count) noexcept;

// ---- Into a string ----

// `out` becomes its first `pos` characters (zero-filled when it is shorter)
// followed by the converted text.
result_t WideToNarrow(std::u16string_view text, string_t& out, std::uint32_t pos = 0) noexcept;
result_t WideToNarrow(const char16_t* text, std::size_t length, string_t& out,
                      std::uint32_t pos = 0) noexcept;
result_t NarrowToWide(std::string_view text, wstring_t& out, std::uint32_t pos = 0) noexcept;

// Replace `out` with the converted text.
result_t Widen(std::string_view text, wstring_t& out) noexcept;
result_t Narrow(std::u16string_view text, string_t& out) noexcept;

// A new string on `allocator` (null: the process heap). Throw BadCast when the
// text does not convert, BadAllocation when memory runs out.
wstring_t Widen(std::string_view text, IAllocator* allocator = nullptr);
// A null text gives an empty string.
wstring_t Widen(const char* text, IAllocator* allocator = nullptr);
string_t Narrow(std::u16string_view text, IAllocator* allocator = nullptr);

// Resizing with a fill character is basic_string_t::resize(n, fill); the
// narrow form fills with zero bytes by default.

}  // namespace zun
