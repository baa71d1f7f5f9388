/*
 * Checks certificate contexts against what the openssl command prints for the same file, then the
 * memory store and the certificate hash. Contexts in contexts_ are freed by the fixture's
 * TearDown, so a test itself frees just the references that a store call handed to it. Where the
 * reason of a refusal matters, GetLastError is read right after the call, before another call can
 * replace it.
 */
#include "platform/trust/cert_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/errors/last_error.h"
#include "platform/trust/cert_hash.h"
#include "platform/trust/tests/trust_fixture.h"
#include "platform/time/file_time.h"

namespace zun::platform {
namespace {

using testing::TrustTest;
using filesystem_services::testing::RunCommand;

class CertContextTest : public TrustTest {};

// Upper case without separators, to match openssl's output as text: 0x8A gives "8A", from 0x8A >>
// 4 = 8 and 0x8A & 15 = 10.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

TEST_F(CertContextTest, HoldsSerialInPlatformOrderKeyBitsAndValidity) {
  const CertContext* signer = Context("signer");
  ASSERT_NE(signer, nullptr);
  std::string serial;
  RunCommand("openssl x509 -noout -serial -in '" + fixture_->Path("signer.crt") + "'", &serial);
  // The context holds the serial with its least significant byte first, while openssl prints the
  // most significant first.
  std::vector<std::uint8_t> reversed(signer->serialNumber.rbegin(), signer->serialNumber.rend());
  EXPECT_EQ("serial=" + Hex(reversed) + "\n", serial);
  // 2020-01-01 and 2045-01-01, 00:00 UTC.
  EXPECT_EQ(signer->notBefore, FileTimeFromUnixTime(1577836800, 0));
  EXPECT_EQ(signer->notAfter, FileTimeFromUnixTime(2366841600, 0));
  // An RSAPublicKey SEQUENCE, whole bytes.
  ASSERT_GT(signer->publicKey.size(), 256u);
  EXPECT_EQ(signer->publicKey[0], 0x30);
  EXPECT_EQ(signer->publicKeyUnusedBits, 0u);
  EXPECT_EQ(signer->encoded, testing::CertificateDer(fixture_->Path("signer.crt")));
}

TEST_F(CertContextTest, SerialKeepsTheSignOctet) {
  // The signing fixture's root has the serial 0x80, encoded 00 80.
  const std::vector<std::uint8_t> der = testing::CertificateDer(
      filesystem_services::testing::GetSigningFixture().Path("ca.crt"));
  const CertContext* root = CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
  ASSERT_NE(root, nullptr);
  // Created without Context(), so it must be handed to TearDown here to be freed.
  contexts_.push_back(root);
  // The 00 ends up last because the order is reversed. Dropping it would turn the serial into a
  // negative number, since 0x80 has the sign bit set.
  EXPECT_EQ(root->serialNumber, (std::vector<std::uint8_t>{0x80, 0x00}));
}

TEST_F(CertContextTest, RefusesWhatIsNotOneWholeCertificate) {
  std::vector<std::uint8_t> der = testing::CertificateDer(fixture_->Path("signer.crt"));
  std::vector<std::uint8_t> trailing = der;
  trailing.push_back(0);
  std::vector<std::uint8_t> truncated(der.begin(), der.end() - 1);
  // Well-formed DER, a SEQUENCE holding the INTEGER 1, but no certificate.
  std::vector<std::uint8_t> garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
  for (const auto* bytes : {&trailing, &truncated, &garbage}) {
    // Cleared in each round, so an error left by the previous input cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CertCreateCertificateContext(kX509AsnEncoding, bytes->data(), bytes->size()), nullptr);
    EXPECT_EQ(GetLastError(), kCryptEAsn1BadTag);
  }
  EXPECT_EQ(CertCreateCertificateContext(kX509AsnEncoding, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(CertContextTest, MemoryStoreAddsNewerAndRefusesDuplicates) {
  CertStore* store = CertOpenStore(kCertStoreProvMemory, kX509AsnEncoding | kPkcs7AsnEncoding, 0,
                                   kCertStoreCreateNewFlag, nullptr);
  ASSERT_NE(store, nullptr);
  const CertContext* signer = Context("signer");
  // Parsed separately from signer: the refusal below must come from equal contents, not from an
  // equal pointer.
  const CertContext* again = Context("signer");
  const CertContext* added = nullptr;
  EXPECT_TRUE(CertAddCertificateContextToStore(store, signer, kCertStoreAddNewer, &added));
  EXPECT_EQ(added, signer);
  // The same pointer as signer, yet a reference of its own: this call releases it, and TearDown
  // releases the fixture's.
  CertFreeCertificateContext(added);
  EXPECT_FALSE(CertAddCertificateContextToStore(store, again, kCertStoreAddNewer, nullptr));
  EXPECT_EQ(GetLastError(), kCryptEExists);
  EXPECT_TRUE(CertAddCertificateContextToStore(store, Context("intermediate"), kCertStoreAddNewer,
                                               nullptr));
  std::vector<const CertContext*> held = CertStoreContexts(store);
  // The signer and the intermediate; the refused duplicate left no entry.
  ASSERT_EQ(held.size(), 2u);
  for (const CertContext* context : held) CertFreeCertificateContext(context);
  // The store keeps its certificates alive after the caller let go.
  EXPECT_TRUE(CertCloseStore(store, kCertCloseStoreForceFlag));
  EXPECT_EQ(CertOpenStore(9, 0, 0, 0, nullptr), nullptr);
}

TEST_F(CertContextTest, ThumbprintIsTheSha1OfTheDerBytes) {
  const CertContext* signer = Context("signer");
  std::uint8_t hash[20];
  std::uint32_t size = sizeof hash;
  ASSERT_TRUE(CryptHashCertificate(0, kCalgSha1, 0, signer->encoded.data(),
                                   static_cast<std::uint32_t>(signer->encoded.size()), hash, &size));
  std::string fingerprint;
  // sed cuts the label up to the "=" and the colons, which leaves 40 hex digits and the newline.
  RunCommand("openssl x509 -noout -fingerprint -sha1 -in '" + fixture_->Path("signer.crt") +
                 "' | sed 's/.*=//; s/://g'",
             &fingerprint);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(hash, hash + size)) + "\n", fingerprint);
  // One byte less than a SHA-1 hash needs.
  size = 19;
  EXPECT_FALSE(CryptHashCertificate(0, kCalgSha1, 0, signer->encoded.data(), 4, hash, &size));
  EXPECT_EQ(GetLastError(), kErrorMoreData);
  EXPECT_FALSE(CryptHashCertificate(0, 0x800c, 0, signer->encoded.data(), 4, hash, &size));
  EXPECT_EQ(GetLastError(), kNteBadAlgid);
}

}  // namespace
}  // namespace zun::platform
