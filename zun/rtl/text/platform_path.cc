#include "zun/rtl/platform_path.h"

#include <new>

#include "zun/rtl/text_conversion.h"

namespace zun {
namespace {

constexpr bool IsSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }

// The code point of the well-formed UTF-8 sequence at `p` (not past `end`)
// and its length, or 0 when it is not one: overlong forms, encoded
// surrogates and values past 0x10FFFF are not.
std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& out) noexcept {
  const unsigned char lead = *p;
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length;
  char32_t c;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

}  // namespace

result_t ToPlatformPath(std::u16string_view path, std::string& out) noexcept {
  out.clear();
  try {
    out.reserve(path.size());
    const char16_t* end = path.data() + path.size();
    for (const char16_t* p = path.data(); p < end;) {
      char32_t c = 0;
      p += DecodeUtf16(p, end, c);
      if (IsSurrogate(c) || c == 0) return results::kInvalidPathName;
      if (c == u'\\') {
        out += '/';
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  }
  return results::kOk;
}

result_t FromPlatformName(std::string_view name, wstring_t& out) noexcept {
  try {
    out.clear();
    out.reserve(static_cast<wstring_t::size_type>(name.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = p + name.size();
    while (p < end) {
      char32_t c = 0;
      std::size_t length = DecodeUtf8(p, end, c);
      if (length == 0) {
        c = 0xDC00 + *p;
        length = 1;
      }
      p += length;
      char16_t units[2];
      out.append(units, static_cast<wstring_t::size_type>(EncodeUtf16(c, units)));
    }
  } catch (...) {
    return results::kOutOfMemory;
  }
  return results::kOk;
}

}  // namespace zun
