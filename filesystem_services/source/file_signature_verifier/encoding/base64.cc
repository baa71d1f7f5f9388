/*
 * Decodes Base64 in two passes: a scan counts the leading alphabet characters, then groups of four
 * become three octets through a table built at compile time. Both public functions start from the
 * same scan, so the text must not change between sizing the buffer and decoding.
 */
#include "filesystem_services/source/file_signature_verifier/encoding/base64.h"

#include <array>
#include <cstddef>

#include "platform/check/internal_check.h"

namespace zun::filesystem_services {
namespace {

// One above the largest six-bit value, 63, so it cannot be mistaken for a character's value.
constexpr std::uint8_t kOutside = 64;

constexpr std::array<std::uint8_t, 256> MakeTable() noexcept {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kOutside;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kValues = MakeTable();

// Without the cast, characters above 0x7F would index below the table where char is signed.
std::uint8_t ValueOf(char c) noexcept { return kValues[static_cast<unsigned char>(c)]; }

// The number of alphabet characters before the first other one.
std::size_t AlphabetRun(const char* text) noexcept {
  std::size_t n = 0;
  if (text != nullptr) {
    while (ValueOf(text[n]) != kOutside) ++n;
  }
  return n;
}

// Octets the text's groups give; a last group of one character gives none.
std::uint64_t DecodedCount(std::uint64_t n) noexcept {
  // Rounds up to whole groups, then takes off one octet per missing character: 7 characters give 6
  // - 1 = 5, and 5 give 6 - 3 = 3.
  return (n + 3) / 4 * 3 - (4 - n % 4) % 4;
}

}  // namespace

std::uint32_t Base64DecodedLength(const char* text) noexcept {
  const std::uint64_t n = AlphabetRun(text);
  const std::uint64_t length = (n + 3) / 4 * 3 + 1;
  return length > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length);
}

std::uint32_t Base64Decode(std::span<std::uint8_t> output, const char* text) noexcept {
  const std::size_t n = AlphabetRun(text);
  const std::uint64_t count = DecodedCount(n);
  // Strictly less, because the closing zero needs a place too.
  if (!ZUN_INTERNAL_CHECK(count < output.size() && count < UINT32_MAX)) return 0;
  std::uint8_t* out = output.data();
  std::size_t at = 0;
  // Whole groups while more than four characters remain; the last one to
  // four characters give up to three octets.
  for (; n - at > 4; at += 4) {
    const std::uint32_t bits = std::uint32_t{ValueOf(text[at])} << 18 |
                               std::uint32_t{ValueOf(text[at + 1])} << 12 |
                               std::uint32_t{ValueOf(text[at + 2])} << 6 | ValueOf(text[at + 3]);
    *out++ = static_cast<std::uint8_t>(bits >> 16);
    *out++ = static_cast<std::uint8_t>(bits >> 8);
    *out++ = static_cast<std::uint8_t>(bits);
  }
  // Zero only for empty text; a full last group also lands here, with rest 4.
  const std::size_t rest = n - at;
  std::uint32_t bits = 0;
  // Missing characters count as zero bits: "Zg" has the values 25 and 32, whose top eight bits are
  // 0x66, "f".
  for (std::size_t i = 0; i < 4; ++i) bits = bits << 6 | (i < rest ? ValueOf(text[at + i]) : 0);
  if (rest >= 2) *out++ = static_cast<std::uint8_t>(bits >> 16);
  if (rest >= 3) *out++ = static_cast<std::uint8_t>(bits >> 8);
  if (rest >= 4) *out++ = static_cast<std::uint8_t>(bits);
  *out = 0;
  return static_cast<std::uint32_t>(count);
}

}  // namespace zun::filesystem_services
