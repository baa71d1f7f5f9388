#include "zun/rtl/utf8.h"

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
  if (static_cast<std::size_t>(end - first) < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(first[i]) & 0x3F);
  out = value;
  return length;
}

std::size_t DecodeUtf8Strict(const char* first, const char* end, char32_t& out) noexcept {
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = 0;
  const std::size_t length = DecodeUtf8(first, end, c);
  if (length == 0) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(first[i]) & 0xC0) != 0x80) return 0;
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

}  // namespace zun
