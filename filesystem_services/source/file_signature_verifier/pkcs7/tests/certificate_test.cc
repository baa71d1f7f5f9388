/*
 * Feeds DER structures built in memory to ParseCertificate and ParseDecryptedDigest and checks
 * result codes, output texts and trace messages. The base fixture holds the tracer and the
 * certificate outputs; a derived one adds the outputs for digest blocks, and both reset their
 * outputs before a parse. Tables of cases run inside a single test, with SCOPED_TRACE naming the
 * entry that failed. The fault tests look for trace texts as well as result codes, because several
 * faults share a code.
 */
#include <gtest/gtest.h>

#include <string>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/tests/signature_builder.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace test;
using testing::HexBytes;

class Certificates : public ::testing::Test {
 protected:
  // The outputs are emptied first, so a parse that writes nothing cannot pass with the text of the
  // previous case.
  result_t Read(const Bytes& certificate) {
    issuer_.clear();
    serial_.clear();
    return AuthenticodeProcessor::ParseCertificate(certificate, issuer_, &tracer_, serial_);
  }
  // Searches the lines gathered since the test began, as the fixture does not empty the tracer
  // between calls to Read. A check after a second Read therefore needs a text that the first could
  // not have traced.
  bool Traced(const std::string& text) const {
    for (const auto& line : tracer_.lines()) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  zun::testing::TestTracer tracer_;
  wstring_t issuer_, serial_;
};

// The text gives the octets of the INTEGER from last to first, as lower-case hex pairs. Up to
// eight octets, a leading 00 that just marks a positive number is dropped: 00 80 gives 80, while a
// lone 00 stays. In the nine-octet case the leading 00 is kept and ends the text. Negative numbers
// get a closing ff: ff gives ff ff.
TEST_F(Certificates, SerialNumberTexts) {
  struct Case {
    const char* octets;
    const char16_t* text;
  } const kCases[] = {
      {"01", u"01"},
      {"00", u"00"},
      {"00 80", u"80"},
      {"12 34", u"34 12"},
      {"00 ff", u"ff"},
      {"7f ff ff ff ff ff ff ff", u"ff ff ff ff ff ff ff 7f"},
      {"00 80 00 00 00 00 00 01", u"01 00 00 00 00 00 80"},
      {"ff", u"ff ff"},
      {"80 00", u"00 80 ff"},  // negative: a sign octet stays
      {"00 a1 b2 c3 d4 e5 f6 07 18", u"18 07 f6 e5 d4 c3 b2 a1 00"},
      {"01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
       u"10 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.octets);
    ASSERT_EQ(Read(Certificate(der::IntOctets(HexBytes(c.octets)), CaName())), results::kOk);
    EXPECT_EQ(serial_, c.text);
    EXPECT_EQ(issuer_, kCaNameText);
  }
}

// An RDN becomes one bracketed group, in the order of the Name. The string types differ in
// encoding but yield the same kind of text: UTF-8 c3 a9 and the BMPString unit 00e9 both come out
// as U+00E9.
TEST_F(Certificates, IssuerNames) {
  struct Case {
    const char* name;
    Bytes issuer;
    const char16_t* text;
  };
  // The first RDN holds both Org and Unit, and the expected text has Org alone.
  const Bytes two_attributes =
      der::Seq({der::Set({der::Seq({der::Oid("2.5.4.10"), der::Utf8("Org")}),
                          der::Seq({der::Oid("2.5.4.11"), der::Utf8("Unit")})}),
                der::Set({der::Seq({der::Oid("2.5.4.3"), der::Utf8("Name")})})});
  const Case kCases[] = {
      {"two attributes in one RDN: the first", two_attributes, u"[oid.2.5.4.10 = Org][oid.2.5.4.3 = Name]"},
      {"IA5String", Name({{"2.5.4.3", der::Ia5("Caf")}}), u"[oid.2.5.4.3 = Caf]"},
      {"PrintableString", Name({{"2.5.4.3", der::Printable("Caf")}}), u"[oid.2.5.4.3 = Caf]"},
      {"BMPString", Name({{"2.5.4.3", der::Bmp(u"Caf")}}), u"[oid.2.5.4.3 = Caf]"},
      {"UTF8String", Name({{"2.5.4.3", der::Utf8("Caf\xc3\xa9")}}), u"[oid.2.5.4.3 = Caf\u00e9]"},
      {"BMPString beyond ASCII", Name({{"2.5.4.3", der::Bmp(u"Caf\u00e9")}}),
       u"[oid.2.5.4.3 = Caf\u00e9]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(Certificate(der::Int(1), c.issuer)), results::kOk);
    EXPECT_EQ(issuer_, c.text);
  }
}

// A value or type of the wrong kind gives kUnexpected, a Name with nothing in it kNotFound. For
// the first fault two messages are looked for, one about the value itself and one about the issuer
// name as a whole.
TEST_F(Certificates, IssuerFaults) {
  EXPECT_EQ(Read(Certificate(der::Int(1), Name({{"2.5.4.3", der::Int(5)}}))), results::kUnexpected);
  EXPECT_TRUE(Traced("crypt\tError: IssuerDN attribute value is not string"));
  EXPECT_TRUE(Traced("failed to read certificate issuer distinguished name"));
  // A Name without any RDN.
  EXPECT_EQ(Read(Certificate(der::Int(1), der::Seq({}))), results::kNotFound);
  EXPECT_TRUE(Traced("crypt\tError: cannot get IssuerDN attrs sequence"));
  // An attribute type that is no OID.
  const Bytes no_oid = der::Seq({der::Set({der::Seq({der::Int(3), der::Utf8("x")})})});
  EXPECT_EQ(Read(Certificate(der::Int(1), no_oid)), results::kUnexpected);
  EXPECT_TRUE(Traced("crypt\tError: wrong object structure - not OID"));
}

TEST_F(Certificates, VersionOneCertificates) {
  // A version 1 certificate has no version element, so the serial number comes first in its signed
  // part. 0x1234 is encoded as 12 34 and shown from the last octet.
  ASSERT_EQ(Read(Certificate(der::Int(0x1234), CaName(), false)), results::kOk);
  EXPECT_EQ(serial_, u"34 12");
  EXPECT_EQ(issuer_, kCaNameText);
}

TEST_F(Certificates, StructuralFaults) {
  EXPECT_EQ(Read({}), results::kUnexpected);
  EXPECT_TRUE(Traced("crypt\tError: certificate top level ASN.1 object is invalid"));
  EXPECT_EQ(Read(der::Set({der::Int(1)})), results::kInvalidType);
  // The outer SEQUENCE has one child, so the step past the signed part finds nothing.
  EXPECT_EQ(Read(der::Seq({der::Seq({der::Int(1)})})), results::kNotFound);
  EXPECT_TRUE(Traced("no Certificate::signature field"));
  EXPECT_EQ(Read(der::Seq({der::Seq({der::Ctx(0, {der::Int(2)}), der::Utf8("x"), der::Int(1)})})),
            results::kInvalidType);
  EXPECT_TRUE(Traced("failed to read certificate serial number"));
}

// A decrypted signature block is accepted only as exactly the DER DigestInfo
// of its algorithm.
class DecryptedDigests : public Certificates {
 protected:
  // Both outputs are overwritten first, so a block that leaves them alone cannot pass on the
  // results of the one before.
  result_t ParseBlock(const Bytes& block) {
    digest_ = {};
    type_ = 99;
    return AuthenticodeProcessor::ParseDecryptedDigest(digest_, &tracer_, block, type_);
  }
  ByteView digest_;
  std::uint32_t type_ = 0;
};

TEST_F(DecryptedDigests, TheDerDigestInfoOfEachAlgorithm) {
  struct Case {
    std::string_view oid;
    std::uint32_t type;
    std::size_t length;
  } const kCases[] = {{oid::kSha1, hash_types::kSha1, 20},     {oid::kSha256, hash_types::kSha256, 32},
                      {oid::kSha384, hash_types::kSha384, 48}, {oid::kSha512, hash_types::kSha512, 64},
                      {oid::kMd5, hash_types::kMd5, 16}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.oid));
    const Bytes digest(c.length, 0xA5);
    // Two spellings of the AlgorithmIdentifier are accepted: the one AlgId builds, and a bare OID
    // without parameters.
    for (const Bytes& block : {der::Seq({der::AlgId(c.oid), der::Octets(digest)}),
                               der::Seq({der::Seq({der::Oid(c.oid)}), der::Octets(digest)})}) {
      ASSERT_EQ(ParseBlock(block), results::kOk);
      EXPECT_EQ(type_, c.type);
      EXPECT_EQ(Bytes(digest_.begin(), digest_.end()), digest);
      EXPECT_GE(digest_.data(), block.data());  // points into the block
    }
  }
}

TEST_F(DecryptedDigests, AnythingElseIsRefused) {
  const Bytes digest(32, 0xA5);
  const Bytes good = der::Seq({der::AlgId(oid::kSha256), der::Octets(digest)});
  struct Case {
    const char* name;
    Bytes block;
    result_t result;
  };
  // The long-form case writes 30 81 n for 30 n. The contents are shorter than 128 octets, so DER
  // allows just the one-octet length; good.size() - 2 is their length without the tag and length
  // octets. An unknown algorithm and a missing digest give kNotFound, the other cases kUnexpected.
  const Case kCases[] = {
      {"trailing octets after the DigestInfo", der::Cat({good, {0x00, 0x01}}), results::kUnexpected},
      {"trailing octets inside it",
       der::Seq({der::AlgId(oid::kSha256), der::Octets(digest), der::Octets({0xFF})}),
       results::kUnexpected},
      {"a wrong outer tag", der::Set({der::AlgId(oid::kSha256), der::Octets(digest)}),
       results::kUnexpected},
      {"a BIT STRING digest", der::Seq({der::AlgId(oid::kSha256), der::Tlv(0x03, digest)}),
       results::kUnexpected},
      {"parameters other than NULL",
       der::Seq({der::Seq({der::Oid(oid::kSha256), der::Octets(Bytes(40, 0xFF))}),
                 der::Octets(digest)}),
       results::kUnexpected},
      {"a digest of the wrong length", der::Seq({der::AlgId(oid::kSha256), der::Octets(Bytes(20, 1))}),
       results::kUnexpected},
      {"a long-form length where the short form belongs",
       der::Cat({{0x30, 0x81, static_cast<std::uint8_t>(good.size() - 2)},
                 Bytes(good.begin() + 2, good.end())}),
       results::kUnexpected},
      {"an unknown algorithm", der::Seq({der::AlgId("1.2.840.113549.2.2"), der::Octets(digest)}),
       results::kNotFound},
      {"no digest", der::Seq({der::AlgId(oid::kSha256)}), results::kNotFound},
      {"not DER at all", Bytes(32, 0xA5), results::kUnexpected},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseBlock(c.block), c.result);
  }
  // The tracer holds the lines of all cases by now, so one matching case is enough for each check.
  EXPECT_TRUE(Traced("DecryptedDigest: block is not the DER DigestInfo of its algorithm"));
  EXPECT_TRUE(Traced("crypt\tError: DecryptedDigest: failed to parse digest algorithm id"));
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
