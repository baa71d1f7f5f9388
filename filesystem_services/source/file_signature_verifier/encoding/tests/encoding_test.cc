/*
 * Checks the Base64 decoder and the DER length encoder against tables of known results. The Base64
 * cases run through a helper that sizes the buffer, decodes into it and records what was written,
 * so both functions are tested as a pair. A separate test covers a buffer that is too small.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/encoding/base64.h"
#include "filesystem_services/source/file_signature_verifier/encoding/der_length.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"

namespace zun::filesystem_services {
namespace {

using testing::HexBytes;

struct Decoded {
  std::uint32_t needed;
  std::uint32_t count;
  std::string octets;
  bool terminated;
};

Decoded Decode(const char* text) {
  Decoded d;
  d.needed = Base64DecodedLength(text);
  // The filler is not zero, so a zero found after the octets must have been written by the
  // decoder.
  std::vector<std::uint8_t> buffer(d.needed, 0xEE);
  d.count = Base64Decode(buffer, text);
  d.octets.assign(buffer.begin(), buffer.begin() + d.count);
  // The size test comes first so that the octet after the result is read only when it lies in the
  // buffer.
  d.terminated = d.count < buffer.size() && buffer[d.count] == 0;
  return d;
}

TEST(Base64, DecodesTheStandardAlphabet) {
  struct Case {
    const char* text;
    const char* octets;
    std::uint32_t needed;
  } const kCases[] = {
      {"", "", 1},
      {"Zg==", "f", 4},
      {"Zg", "f", 4},
      {"Zm8=", "fo", 4},
      {"Zm8", "fo", 4},
      {"Zm9v", "foo", 4},
      {"Zm9vYg==", "foob", 7},
      {"Zm9vYmE=", "fooba", 7},
      {"Zm9vYmFy", "foobar", 7},
      // A last group of one character gives nothing.
      {"Zm9vY", "foo", 7},
      // The text ends at the first character outside the alphabet.
      {"Zm9v YmFy", "foo", 4},
      {"Zm9v\nYmFy", "foo", 4},
      {"Zm9v=YmFy", "foo", 4},
      {"+/+/", "\xfb\xff\xbf", 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.needed, c.needed);
    EXPECT_EQ(d.octets, c.octets);
    // The expected octets are C strings, so a case whose result contains a zero octet would need
    // another form.
    EXPECT_EQ(d.count, std::string(c.octets).size());
    EXPECT_TRUE(d.terminated);
  }
  EXPECT_EQ(Base64DecodedLength(nullptr), 1u);
}

TEST(Base64, RefusesAShortBuffer) {
  std::vector<std::uint8_t> buffer(3, 0xEE);
  // The three octets of "foo" would fit, but not the zero after them.
  EXPECT_EQ(Base64Decode(buffer, "Zm9v"), 0u);  // needs 4
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(3, 0xEE));
}

// The lengths sit on both sides of each change in size, such as 127 and 128 or 65535 and 65536.
TEST(DerLength, DefiniteForm) {
  struct Case {
    std::uint32_t length;
    const char* octets;
  } const kCases[] = {
      {0, "00"},           {127, "7f"},           {128, "81 80"},
      {200, "81 c8"},      {255, "81 ff"},        {256, "82 01 00"},
      {300, "82 01 2c"},   {65535, "82 ff ff"},   {65536, "83 01 00 00"},
      {0x01000000, "84 01 00 00 00"},             {0xFFFFFFFF, "84 ff ff ff ff"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(EncodeDerLength(c.length), HexBytes(c.octets));
  }
}

}  // namespace
}  // namespace zun::filesystem_services
