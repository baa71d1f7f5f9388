/*
 * Converts between UTF-16 paths and the byte strings used by the platform. Outgoing paths are
 * checked strictly, while incoming names are accepted even when they are not valid UTF-8.
 */
#include "zun/rtl/platform_path.h"

#include <new>

#include "zun/rtl/text_conversion.h"
#include "zun/rtl/utf8.h"

namespace zun {

result_t ToPlatformPath(std::u16string_view path, std::string& out) noexcept {
  out.clear();
  try {
    out.reserve(path.size());
    const char16_t* end = path.data() + path.size();
    for (const char16_t* p = path.data(); p < end;) {
      char32_t c = 0;
      p += DecodeUtf16(p, end, c);
      // A surrogate left after decoding has no partner and no UTF-8 form, and a zero would end the
      // path early for C functions. The output keeps what was converted before it.
      if (IsSurrogate(c) || c == 0) return results::kInvalidPathName;
      if (c == u'\\') {
        out += '/';
        continue;
      }
      char bytes[kMaxUtf8Length];
      out.append(bytes, EncodeUtf8(c, bytes));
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
    const char* p = name.data();
    const char* end = p + name.size();
    while (p < end) {
      char32_t c = 0;
      std::size_t length = DecodeUtf8Strict(p, end, c);
      if (length == 0) {
        // An undecodable byte becomes a lone low surrogate, 0x80 turning into 0xDC80, and decoding
        // resumes at the next byte. ToPlatformPath refuses a name containing such a unit.
        c = 0xDC00 + static_cast<unsigned char>(*p);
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
