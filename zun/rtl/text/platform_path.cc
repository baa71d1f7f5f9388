#include "zun/rtl/platform_path.h"

#include <new>

#include "zun/rtl/text_conversion.h"

namespace zun {
namespace {
constexpr bool IsSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }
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
      if (c < 0x80) {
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

}  // namespace zun
