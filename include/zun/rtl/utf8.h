// UTF-8 and UTF-16 coding: single code points for the storages' escapes, the
// paths and names of the file system and the JSON text; whole texts for the
// stand-ins that exchange text with the system (Linux names are UTF-8 bytes,
// the framework's calls take UTF-16).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// DecodeUtf8Strict of the character at `pos` of `text`; 0 at or past its end.
inline std::size_t DecodeUtf8StrictAt(std::string_view text, std::size_t pos,
                                      char32_t& out) noexcept {
  return pos < text.size() ? DecodeUtf8Strict(text.data() + pos, text.data() + text.size(), out)
                           : 0;
}

constexpr bool IsSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }

// Append the UTF-8 (EncodeUtf8) or UTF-16 (a pair above 0xFFFF) form of a
// code point of at most 0x10FFFF.
void AppendUtf8(char32_t code_point, std::string& out);
void AppendUtf16(char32_t code_point, std::u16string& out);

// Whole texts: false when `text` is not well-formed UTF-8 (`out` is then
// unspecified); an unpaired surrogate becomes U+FFFD.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zun
