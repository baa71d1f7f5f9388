/*
 * Turns bytes into blank-separated hexadecimal text and back. FormatHex replaces its output with
 * three characters for each byte, and ParseHex reads such text, and looser spellings of it,
 * through HexDigit, which answers -1 for a character that is no digit.
 */
#include "data_storage/value_text/value_text.h"

namespace zun::value_text {
namespace {

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void FormatHex(const std::uint8_t* bytes, std::size_t size, string_t& out) {
  constexpr char kDigits[] = "0123456789abcdef";
  // Dividing the limit keeps size * 3 from wrapping before it is compared.
  if (size > string_t::kMaxSize / 3) throw BadAllocation();
  out.clear();
  out.reserve(static_cast<string_t::size_type>(size * 3));
  for (std::size_t i = 0; i < size; ++i) {
    const char triple[3] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0xF], ' '};
    out.append(triple, 3);
  }
}

result_t ParseHex(std::string_view text, std::uint8_t* out, std::size_t limit,
                  std::size_t& count) noexcept {
  count = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // One digit before a blank or the end is a whole byte: "a f0" gives 0x0A and 0xF0.
    int value = HexDigit(text[i++]);
    if (value < 0) return results::kUnexpected;
    if (i < n && text[i] != ' ') {
      const int low = HexDigit(text[i++]);
      if (low < 0) return results::kUnexpected;
      value = value * 16 + low;
    }
    if (count == limit) return results::kOutOfSpace;
    // Written behind the read position: in-place decoding is safe.
    out[count++] = static_cast<std::uint8_t>(value);
  }
  return results::kOk;
}

}  // namespace zun::value_text
