#include "zun/rtl/wide_utf8.h"

#include <new>

#include "zun/rtl/text_conversion.h"
#include "zun/rtl/utf8.h"

namespace zun {
namespace {

bool IsContinuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length a lead byte announces, 0 for a byte that cannot lead.
std::size_t AnnouncedLength(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes one well-shaped sequence (lead byte and its continuation bytes
// present); 0 when it is not.
std::size_t DecodeOne(const char* p, const char* end, char32_t& code_point) noexcept {
  const std::size_t length = AnnouncedLength(*p);
  if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  if (DecodeUtf8(p, end, code_point) != length || code_point > 0x10FFFF) return 0;
  return length;
}

void AppendUnits(char32_t code_point, wstring_t& out) {
  char16_t units[2];
  const std::size_t n = EncodeUtf16(code_point, units);
  out.append(units, static_cast<wstring_t::size_type>(n));
}

// Widens `text` into `out`. A byte that starts no character ends a strict
// walk (false, `out` as it was); a lenient one writes '?' for it and passes
// over the continuation bytes after it.
template <bool kLenient>
bool WidenUtf8(std::string_view text, wstring_t& out) {
  wstring_t result(out.allocator());
  result.reserve(static_cast<wstring_t::size_type>(text.size()));
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    char32_t code_point;
    const std::size_t used = DecodeOne(p, end, code_point);
    if (used != 0) {
      AppendUnits(code_point, result);
      p += used;
      continue;
    }
    if (!kLenient) return false;
    result.push_back(u'?');
    ++p;
    while (p < end && IsContinuation(*p)) ++p;
  }
  out.swap(result);
  return true;
}

}  // namespace

void AppendUtf8(std::u16string_view text, string_t& out) {
  out.reserve_extra(static_cast<string_t::size_type>(text.size()));
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    char32_t code_point;
    const std::size_t used = DecodeUtf16(p, end, code_point);
    p += used;
    char bytes[kMaxUtf8Length];
    const std::size_t n = EncodeUtf8(code_point, bytes);
    out.append(bytes, static_cast<string_t::size_type>(n));
  }
}

result_t Utf8ToWide(std::string_view text, wstring_t& out) noexcept {
  try {
    return WidenUtf8<false>(text, out) ? results::kOk : results::kInvalidArgument;
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  } catch (...) {
    return results::kOutOfMemory;
  }
}

void Utf8ToWideLenient(std::string_view text, wstring_t& out) { WidenUtf8<true>(text, out); }

}  // namespace zun
