// UTF-8 and UTF-16 code points for the stand-ins that exchange text with
// the system (registry files, account names): Linux names are UTF-8 bytes,
// the calls above take UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zun::platform {

// Decodes the well-formed UTF-8 character at `pos` (no overlong forms, no
// surrogates, nothing above 0x10FFFF); answers its length, 0 when it is not.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& out);

// The character at `pos` of UTF-16 text: a surrogate pair joined (answers
// 2), any other unit as it is, a lone surrogate too (answers 1).
std::size_t DecodeUtf16(std::u16string_view text, std::size_t pos, char32_t& out);
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf16(char32_t c, std::u16string& out);
void AppendUtf8(char32_t c, std::string& out);

// Whole texts: false when `text` is not well-formed UTF-8 (`out` is then
// unspecified); an unpaired surrogate becomes U+FFFD.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zun::platform
