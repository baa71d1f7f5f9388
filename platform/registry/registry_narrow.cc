/*
 * Converts between the process's multi-byte encoding and UTF-16, one character at a time by way of
 * char32_t, and between UTF-16 units and their little-endian bytes. NarrowFormOfData chains two of
 * these for string types: stored bytes to units, then units to narrow text. Decoding narrow text
 * fails on bad input, while the way back puts '?' for what it cannot show.
 */
#include "platform/registry/registry_narrow.h"

#include <climits>
#include <cuchar>
#include <cwchar>

#include "zun/rtl/text_conversion.h"
#include "zun/rtl/utf8.h"

namespace zun::platform::detail {

bool NarrowToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  std::mbstate_t state{};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    char32_t c = 0;
    const std::size_t n = std::mbrtoc32(&c, p, static_cast<std::size_t>(end - p), &state);
    // -1 is an invalid sequence and -2 an incomplete one; the call was given all the remaining
    // bytes, so an incomplete one can no longer be finished.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return false;
    // (size_t)-3 only follows a character that gave two units; this
    // conversion never produces them (char32_t holds any character).
    if (n == static_cast<std::size_t>(-3)) return false;
    if (c > 0x10FFFF || IsSurrogate(c)) return false;
    AppendUtf16(c, out);
    p += n == 0 ? 1 : n;  // 0: the character was NUL, one byte
  }
  return true;
}

std::string Utf16ToNarrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += DecodeUtf16(text.data() + i, text.data() + text.size(), c);
    if (IsSurrogate(c)) {
      out.push_back('?');
      continue;
    }
    // Written directly, so that a zero unit gives exactly one byte; in an encoding with shift
    // states c32rtomb could put a shift sequence before it.
    if (c == 0) {
      out.push_back('\0');
      continue;
    }
    const std::size_t n = std::c32rtomb(bytes, c, &state);
    if (n == static_cast<std::size_t>(-1)) {
      // The conversion state is unspecified after an encoding error, so the next character starts
      // from a fresh one.
      state = std::mbstate_t{};
      out.push_back('?');
      continue;
    }
    out.append(bytes, n);
  }
  return out;
}

bool IsStringType(std::uint32_t type) noexcept { return type == 1 || type == 2 || type == 7; }

std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    // Low byte first whatever the machine's byte order: 0x20AC becomes AC 20.
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

std::u16string Utf16FromLeBytes(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  units.reserve(size / 2);
  // With size 5 the pairs at 0 and 2 are read and the byte at 4 is left out.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return units;
}

std::vector<std::uint8_t> NarrowFormOfData(std::uint32_t type,
                                           const std::vector<std::uint8_t>& data) {
  if (!IsStringType(type)) return data;
  const std::string narrow = Utf16ToNarrow(Utf16FromLeBytes(data.data(), data.size()));
  return std::vector<std::uint8_t>(narrow.begin(), narrow.end());
}

}  // namespace zun::platform::detail
