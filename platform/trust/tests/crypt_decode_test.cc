/*
 * Checks CryptDecodeObject on a counter-signer's SignerInfo and on signing times. The first test
 * cuts the SignerInfo out of a signature file by hand, decodes it, finds the signing time among
 * its attributes and decodes that value in turn. Decode wraps the size query and the real call;
 * the refusal test also calls the function directly, to offer too little room.
 */
#include "platform/trust/crypt_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/time/file_time.h"
#include "platform/trust/tests/trust_fixture.h"

namespace zun::platform {
namespace {

using testing::TrustTest;
using Octets = std::vector<std::uint8_t>;

// The whole DER element at `at`.
Octets ElementAt(const Octets& bytes, std::size_t at) {
  // Expects a one-byte tag and an element that lies wholly within the bytes. A length below 0x80
  // is the second byte itself, which makes the header two bytes.
  std::size_t length = bytes[at + 1], header = 2;
  if (length & 0x80) {
    // Long form: the low seven bits count the length bytes that follow, highest first. For 30 82
    // 01 0A that is 2 bytes, a length of 0x010A = 266 and a header of 4, so 270 bytes are copied.
    const std::size_t octets = length & 0x7F;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | bytes[at + 2 + i];
    header += octets;
  }
  return Octets(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + header + length));
}

// Decodes `encoded` as `type` into `buffer`, sized by asking first.
bool Decode(std::uintptr_t type, const Octets& encoded, std::vector<std::uint64_t>& buffer) {
  std::uint32_t size = 0;
  if (!CryptDecodeObject(kX509AsnEncoding | kPkcs7AsnEncoding, type, encoded.data(),
                         static_cast<std::uint32_t>(encoded.size()), 0, nullptr, &size)) {
    return false;
  }
  // 64-bit words keep the buffer aligned for the structures read from it. The size is rounded up:
  // 20 bytes take 3 words.
  buffer.assign((size + 7) / 8, 0);
  return CryptDecodeObject(kX509AsnEncoding | kPkcs7AsnEncoding, type, encoded.data(),
                           static_cast<std::uint32_t>(encoded.size()), 0, buffer.data(), &size);
}

// Returns the first attribute with this OID, or null; the result points into the decoded
// structure.
const CryptAttribute* Find(const CryptAttributes& attributes, const char* oid) {
  for (std::uint32_t i = 0; i < attributes.cAttr; ++i) {
    if (std::strcmp(attributes.rgAttr[i].pszObjId, oid) == 0) return &attributes.rgAttr[i];
  }
  return nullptr;
}

class CryptDecodeTest : public TrustTest {};

TEST_F(CryptDecodeTest, CounterSignerAndItsSigningTime) {
  // The counter-signature attribute of the PKCS#9 counter-signed image: its
  // OID, the SET, then the counter-signer's SignerInfo.
  const Octets signature = filesystem_services::testing::ReadFileBytes(fixture_->Path("good-cs.p7"));
  const Octets oid = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x06};
  const auto at = std::search(signature.begin(), signature.end(), oid.begin(), oid.end());
  ASSERT_NE(at, signature.end());
  // The SET's tag follows the OID directly. Its header is skipped to reach the first element
  // inside, 4 bytes for a header such as 31 82 xx xx.
  const std::size_t set = static_cast<std::size_t>(at - signature.begin()) + oid.size();
  const std::size_t setHeader = (signature[set + 1] & 0x80) ? 2 + (signature[set + 1] & 0x7F) : 2;
  const Octets signerInfo = ElementAt(signature, set + setHeader);

  std::vector<std::uint64_t> buffer;
  ASSERT_TRUE(Decode(kPkcs7SignerInfo, signerInfo, buffer)) << GetLastError();
  // A view into buffer, which must stay unchanged while info is in use.
  const auto& info = *reinterpret_cast<const CmsgSignerInfo*>(buffer.data());
  EXPECT_EQ(info.dwVersion, 1u);
  EXPECT_STREQ(info.HashAlgorithm.pszObjId, "2.16.840.1.101.3.4.2.1");
  EXPECT_EQ(info.EncryptedHash.cbData, 256u);
  const CertContext* tsa = Context("tsa");
  // Both serials are in the same byte order, so they compare without a reversal.
  EXPECT_EQ(Octets(info.SerialNumber.pbData, info.SerialNumber.pbData + info.SerialNumber.cbData),
            tsa->serialNumber);
  EXPECT_EQ(info.UnauthAttrs.cAttr, 0u);

  const CryptAttribute* signingTime = Find(info.AuthAttrs, kSzOidRsaSigningTime);
  ASSERT_NE(signingTime, nullptr);
  ASSERT_EQ(signingTime->cValue, 1u);
  // The value is a complete DER element with its tag, so it can be passed to the decoder again.
  const Octets value(signingTime->rgValue[0].pbData,
                     signingTime->rgValue[0].pbData + signingTime->rgValue[0].cbData);
  std::vector<std::uint64_t> time;
  // The type is either a small number or, as here, the address of an OID string cast to an
  // integer.
  ASSERT_TRUE(Decode(reinterpret_cast<std::uintptr_t>(kSzOidRsaSigningTime), value, time));
  EXPECT_GT(time[0], FileTimeFromUnixTime(1700000000, 0));
  EXPECT_LE(time[0], GetSystemTimeAsFileTime());
}

TEST_F(CryptDecodeTest, RefusesWhatIsNotThatStructure) {
  std::vector<std::uint64_t> buffer;
  // A valid OCTET STRING, so it is refused for its type and not for broken DER.
  const Octets notATime = {0x04, 0x01, 0x00};
  EXPECT_FALSE(Decode(reinterpret_cast<std::uintptr_t>(kSzOidRsaSigningTime), notATime, buffer));
  EXPECT_EQ(GetLastError(), kCryptEAsn1BadTag);
  EXPECT_FALSE(Decode(kPkcs7SignerInfo, notATime, buffer));
  EXPECT_EQ(GetLastError(), kCryptEAsn1BadTag);
  // An unknown structure type has an error of its own, apart from that for bad bytes.
  EXPECT_FALSE(Decode(42, notATime, buffer));
  EXPECT_EQ(GetLastError(), kCryptEOidFormat);
  // A room too small is refused, with the size it needs.
  const Octets utc = {0x17, 0x0D, '2', '1', '0', '6', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'};
  std::uint64_t out = 0;
  // Half of the 8 bytes a file time takes.
  std::uint32_t size = 4;
  EXPECT_FALSE(CryptDecodeObject(kX509AsnEncoding, reinterpret_cast<std::uintptr_t>(kSzOidRsaSigningTime),
                                 utc.data(), static_cast<std::uint32_t>(utc.size()), 0, &out, &size));
  EXPECT_EQ(size, 8u);
  ASSERT_TRUE(Decode(reinterpret_cast<std::uintptr_t>(kSzOidRsaSigningTime), utc, buffer));
  // 210601000000Z is 2021-06-01, 00:00 UTC.
  EXPECT_EQ(buffer[0], FileTimeFromUnixTime(1622505600, 0));
}

}  // namespace
}  // namespace zun::platform
