/*
 * Converts single code points to and from UTF-8 and builds the whole-string conversions on that.
 * EncodeUtf8 and DecodeUtf8 handle the bit patterns and are lenient, surrogates included;
 * DecodeUtf8Strict adds the checks that well-formed text needs. A returned length of 0 means
 * failure, so loops must test it or rule it out before they advance.
 */
#include "zun/rtl/utf8.h"

#include "zun/rtl/text_conversion.h"

namespace zun {

std::size_t EncodeUtf8(char32_t c, char (&out)[kMaxUtf8Length]) noexcept {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (c < 0x80) {
    out[0] = byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = byte(0xC0 | (c >> 6));
    out[1] = byte(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    // U+20AC splits into 0x2, 0x02 and 0x2C, which gives E2 82 AC.
    out[0] = byte(0xE0 | (c >> 12));
    out[1] = byte(0x80 | ((c >> 6) & 0x3F));
    out[2] = byte(0x80 | (c & 0x3F));
    return 3;
  }
  if (c < 0x110000) {
    out[0] = byte(0xF0 | (c >> 18));
    out[1] = byte(0x80 | ((c >> 12) & 0x3F));
    out[2] = byte(0x80 | ((c >> 6) & 0x3F));
    out[3] = byte(0x80 | (c & 0x3F));
    return 4;
  }
  // Beyond U+10FFFF nothing is written to `out`.
  return 0;
}

std::size_t DecodeUtf8(const char* first, const char* end, char32_t& out) noexcept {
  if (!first || first >= end) return 0;
  const auto lead = static_cast<unsigned char>(*first);
  std::size_t length;
  char32_t value;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a cut-off sequence fails without reading past
  // `end`.
  if (static_cast<std::size_t>(end - first) < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(first[i]) & 0x3F);
  out = value;
  return length;
}

std::size_t DecodeUtf8Strict(const char* first, const char* end, char32_t& out) noexcept {
  // Smallest code point that needs each length, indexed by length. It rejects overlong forms: C0
  // 80 decodes to 0, which is below 0x80.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = 0;
  const std::size_t length = DecodeUtf8(first, end, c);
  if (length == 0) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(first[i]) & 0xC0) != 0x80) return 0;
  if (c < kMinimum[length] || c > 0x10FFFF || IsSurrogate(c)) return 0;
  out = c;
  return length;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  char bytes[kMaxUtf8Length];
  // The encoder has filled `bytes` before append reads them; a code point it cannot encode adds
  // nothing.
  out.append(bytes, EncodeUtf8(code_point, bytes));
}

void AppendUtf16(char32_t code_point, std::u16string& out) {
  char16_t units[2];
  out.append(units, EncodeUtf16(code_point, units));
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8StrictAt(text, pos, c);
    // `out` keeps the characters converted before the fault.
    if (n == 0) return false;
    AppendUtf16(c, out);
    pos += n;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    char32_t c = 0;
    p += DecodeUtf16(p, end, c);
    // An unpaired surrogate has no valid UTF-8 form and becomes U+FFFD.
    AppendUtf8(IsSurrogate(c) ? 0xFFFD : c, out);
  }
  return out;
}

}  // namespace zun
