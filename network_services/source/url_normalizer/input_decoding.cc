/*
 * Turns the caller's UTF-8 or UTF-16 text into the UTF-16 units the parser reads. Each overload
 * checks the whole text before it stores a unit, so a refused input leaves the buffer empty.
 */
#include "network_services/source/url_normalizer/input_decoding.h"

#include "zun/rtl/text_conversion.h"
#include "zun/rtl/utf8.h"

namespace zun::network_services::url_normalizer {

namespace {

bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

result_t DecodeInput(const char* text, std::size_t length, UnitBuffer& out) {
  out.clear();
  const char* const end = text + length;
  std::size_t units = 0;
  for (const char* p = text; p < end;) {
    if (static_cast<unsigned char>(*p) < 0x80) {  // most of a URL
      ++units;
      ++p;
      continue;
    }
    char32_t c;
    const std::size_t n = DecodeUtf8Strict(p, end, c);
    if (n == 0) return results::kInvalidArgument;
    // A code point past U+FFFF takes a surrogate pair: U+1F600 is four bytes in and two units out.
    units += c >= 0x10000 ? 2 : 1;
    p += n;
  }
  out.resize(units);
  char16_t* to = out.data();
  for (const char* p = text; p < end;) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      *to++ = static_cast<unsigned char>(*p++);
      continue;
    }
    char32_t c;
    // The first pass accepted this same text, so the length is not 0 here and the loop moves on.
    p += DecodeUtf8Strict(p, end, c);
    char16_t pair[2];
    const std::size_t n = EncodeUtf16(c, pair);
    for (std::size_t k = 0; k < n; ++k) *to++ = pair[k];
  }
  return results::kOk;
}

result_t DecodeInput(const char16_t* text, std::size_t length, UnitBuffer& out) {
  out.clear();
  for (std::size_t i = 0; i < length; ++i) {
    if (IsHighSurrogate(text[i])) {
      if (i + 1 == length || !IsLowSurrogate(text[i + 1])) return results::kInvalidArgument;
      // Steps over the low half, which the next turn would otherwise refuse as a lone one.
      ++i;
    } else if (IsLowSurrogate(text[i])) {
      return results::kInvalidArgument;
    }
  }
  out.reserve(length);
  out.append(text, length);
  return results::kOk;
}

}  // namespace zun::network_services::url_normalizer
