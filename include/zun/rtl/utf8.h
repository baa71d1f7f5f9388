// UTF-8 coding of single code points: the storages' escapes, the paths and
// names of the file system, the JSON text.
#pragma once

#include <cstddef>

namespace zun {

inline constexpr std::size_t kMaxUtf8Length = 4;

// Writes the UTF-8 form of `code_point` and answers its length (1 to 4); a
// value above 0x10FFFF answers 0 and writes nothing. Surrogates are encoded
// like any other value (their 3-byte form), so unpaired ones survive a round
// trip.
std::size_t EncodeUtf8(char32_t code_point, char (&out)[kMaxUtf8Length]) noexcept;

// Decodes the sequence at `first`, reading nothing at or past `end`, and
// answers the bytes used: 1 for a byte below 0x80, 2, 3 or 4 for a first byte
// of the form 110xxxxx, 1110xxxx or 11110xxx. A first byte of any other form,
// or a sequence that does not end before `end`, answers 0 (so does an empty
// range). Lenient on purpose: continuation bytes give their low 6 bits
// unchecked, so overlong forms and surrogates decode, and a 4-byte form can
// give up to 0x1FFFFF (callers that need a code point check the range).
std::size_t DecodeUtf8(const char* first, const char* end, char32_t& out) noexcept;

// As DecodeUtf8, but only well-formed sequences: overlong forms, encoded
// surrogates and values past 0x10FFFF answer 0 as well.
std::size_t DecodeUtf8Strict(const char* first, const char* end, char32_t& out) noexcept;

}  // namespace zun
