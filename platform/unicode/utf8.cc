/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder returns how many units it
 * read, and an appender writes the result in the other encoding. Bad UTF-8 ends the conversion
 * with false, while a lone surrogate in UTF-16 becomes U+FFFD and the conversion goes on.
 */
#include "platform/unicode/utf8.h"

namespace zun::platform {

// Needs pos < text.size(). Returns 0 for a malformed sequence and leaves out untouched.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length;
  char32_t c;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

std::size_t DecodeUtf16(std::u16string_view text, std::size_t pos, char32_t& out) {
  const char32_t c = text[pos];
  if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
      text[pos + 1] <= 0xDFFF) {
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    out = 0x10000 + ((c - 0xD800) << 10) + (text[pos + 1] - 0xDC00);
    return 2;
  }
  // A lone surrogate is passed on as it is; Utf16ToUtf8 replaces it.
  out = c;
  return 1;
}

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(text, pos, c);
    // Leaves the part converted so far in out.
    if (n == 0) return false;
    AppendUtf16(c, out);
    pos += n;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += DecodeUtf16(text, i, c);
    AppendUtf8(IsSurrogate(c) ? 0xFFFD : c, out);
  }
  return out;
}

}  // namespace zun::platform
