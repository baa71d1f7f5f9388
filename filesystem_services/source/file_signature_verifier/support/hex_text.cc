/*
 * Turns bytes into lower-case hex, as spaced text in a string or as an unspaced dump in a trace
 * line. Both string functions share one template, whose flag only reverses the order of the bytes.
 */
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"

#include <string_view>

namespace zun::filesystem_services {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

template <bool kReversed>
void WriteHexText(const std::uint8_t* bytes, std::size_t count, wstring_t& out) {
  // Zero is handled apart because 3 * 0 - 1 would wrap around to a huge size; four bytes give 11
  // characters.
  out.resize(count == 0 ? 0 : 3 * count - 1);
  char16_t* text = out.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[kReversed ? count - 1 - i : i];
    if (i != 0) *text++ = u' ';
    *text++ = static_cast<char16_t>(kDigits[byte >> 4]);
    *text++ = static_cast<char16_t>(kDigits[byte & 0xF]);
  }
}

}  // namespace

void BytesToHexText(const std::uint8_t* bytes, std::size_t count, wstring_t& out) {
  WriteHexText<false>(bytes, count, out);
}

void BytesToHexTextReversed(const std::uint8_t* bytes, std::size_t count, wstring_t& out) {
  WriteHexText<true>(bytes, count, out);
}

void HexDump(TraceFormatter& line, std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.empty()) {
    line << "<empty>";
    return;
  }
  line << "[" << static_cast<std::uint64_t>(bytes.size()) << "]";
  char pair[2];
  for (const std::uint8_t byte : bytes) {
    // The digits go out as characters, so the line's number base affects only the count.
    pair[0] = kDigits[byte >> 4];
    pair[1] = kDigits[byte & 0xF];
    line << std::string_view(pair, 2);
  }
}

}  // namespace zun::filesystem_services
