/*
 * Builds signatures in memory, parses them with AuthenticodeProcessor::ParseSignedData and checks
 * what the signer, its counter-signature or its timestamp token leave in SignedDataFields. A test
 * describes a signer with SignerParts and wraps it in SignatureParts; results are then read from
 * the fixture's fields and error lines from its tracer. ParseWith is the usual path. Tests that
 * need several signers or preset fields go through the same steps by hand, because ParseWith
 * replaces the fields on each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/tests/signature_builder.h"
#include "zun/data_storage/date_time.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace test;
using datetime::DateTime;

// Copies the viewed range into an owning Bytes, so that a field can be compared with an expected
// Bytes value.
Bytes View(ByteView v) { return Bytes(v.begin(), v.end()); }

// Takes the month as 1 to 12 and passes it on counted from 0, so February, 2, reaches FromParts as
// 1.
std::uint64_t Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return DateTime::FromParts(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo - 1),
                             static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(h),
                             static_cast<std::uint16_t>(mi), static_cast<std::uint16_t>(s),
                             static_cast<std::uint16_t>(ms))
      .value();
}

// The value is a bare signer, which brings no certificates of its own into the signature.
Bytes CounterSignatureAttribute(const Bytes& signer) {
  return Attribute(oid::kCounterSignature, {signer});
}
// The value is a whole signed message with its own certificates and signer, so reading it adds to
// the certificates of the signature.
Bytes TimestampAttribute(const Bytes& token) { return Attribute(oid::kTimestampToken, {token}); }

// The time arrives already encoded, so the caller chooses between UTCTime, GeneralizedTime and a
// deliberately wrong type.
Bytes SigningTime(const Bytes& time) { return Attribute(oid::kSigningTime, {time}); }
// Wraps the raw digest in an OCTET STRING; cases that need a wrong type call Attribute directly.
Bytes MessageDigest(const Bytes& digest) {
  return Attribute(oid::kMessageDigest, {der::Octets(digest)});
}

class SignerInfo : public ::testing::Test {
 protected:
  // A signature whose signer carries these unauthenticated attributes.
  result_t ParseWith(std::optional<Bytes> unauthenticated, SignerParts signer = SignerParts()) {
    // Replaces whatever the given signer held, so a test sets these attributes through the first
    // argument and not in SignerParts.
    signer.unauthenticated = std::move(unauthenticated);
    SignatureParts parts;
    parts.signer_infos = der::Set({signer.Encode()});
    // The encoding is kept in a member so that byte views left in fields_ still have their storage
    // after the return.
    bytes_ = parts.Encode();
    // Fresh fields for each parse: a test that parses several times would otherwise see values
    // from the parse before.
    fields_ = SignedDataFields();
    fields_.parseFlags = parse_flags::kAll;
    return AuthenticodeProcessor::ParseSignedData(bytes_, &tracer_, fields_, false);
  }
  // Matches a part of a line at exactly this level. The fixture does not clear the tracer between
  // parses, so cases of one test need texts that differ from each other.
  bool Traced(std::uint32_t level, const std::string& text) const {
    for (const auto& line : tracer_.lines()) {
      if (line.level == level && line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  zun::testing::TestTracer tracer_;
  Bytes bytes_;
  SignedDataFields fields_;
};

TEST_F(SignerInfo, ReadsACounterSignature) {
  const Bytes signer = CounterSigner(CounterSignerAttributes(
      {Attribute(oid::kContentType, {der::Oid("1.2.840.113549.1.7.1")}),
       SigningTime(der::GeneralizedTime("20240229235959.25Z")), MessageDigest(Bytes(20, 0x99))}));
  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({CounterSignatureAttribute(signer)})), results::kOk);
  // The fraction .25 is a quarter of a second, hence 250 ms; 29 February exists because 2024 is a
  // leap year.
  EXPECT_EQ(fields_.signingTime, Utc(2024, 2, 29, 23, 59, 59, 250));
  EXPECT_EQ(View(fields_.counterSignatureMessageDigest), Bytes(20, 0x99));
  EXPECT_EQ(View(fields_.counterSignatureEncryptedDigestBinaryData), Bytes(8, 0x66));
  EXPECT_EQ(fields_.counterSignatureDigestAlgorithmSignedData, hash_types::kSha1);
  EXPECT_EQ(fields_.timestampCertificateDistinguishedName, kCaNameText);
  EXPECT_EQ(fields_.timestampCertificateSerialNumber, u"55");
  // The attributes' content, as the counter-signer's digest covers them.
  const Bytes attributes = View(fields_.counterSignatureAuthenticatedAttributesBinaryData);
  ASSERT_FALSE(attributes.empty());
  // 0x30 is the SEQUENCE tag of the first attribute. The bytes thus start inside the enclosing
  // element, whose own [0] tag would be 0xA0.
  EXPECT_EQ(attributes.front(), 0x30);
  // The signer's own fields are there too.
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
}

// Each case spoils one thing in the counter-signer's attributes, and each must fail the whole
// parse, even though the signer itself is well formed.
TEST_F(SignerInfo, CounterSignatureFaults) {
  struct Case {
    const char* name;
    Bytes attributes;
    // Part of the expected line. The first case also spells out the code: -2147483584 is
    // 0x80000040, the value of kUnexpected, as a signed decimal.
    const char* line;
  };
  // In the last case the [0] element is present but holds a NULL where an attribute should be,
  // which is reported as having no authenticated attributes.
  const Case kCases[] = {
      {"no message digest",
       CounterSignerAttributes({SigningTime(der::UtcTime("240101000000Z"))}),
       "crypt\tError -2147483584: wrong counter signature - no message digest"},
      {"no signing time", CounterSignerAttributes({MessageDigest(Bytes(20, 1))}),
       "wrong counter signature - no signing time"},
      {"time of the wrong type",
       CounterSignerAttributes({Attribute(oid::kSigningTime, {der::Printable("240101000000Z")}),
                                MessageDigest(Bytes(20, 1))}),
       "wrong counter signature - timestamp has wrong type"},
      {"digest of the wrong type",
       CounterSignerAttributes({SigningTime(der::UtcTime("240101000000Z")),
                                Attribute(oid::kMessageDigest, {der::Int(5)})}),
       "wrong counter signature - message digest has wrong type"},
      {"no authenticated attributes", der::Ctx(0, {der::Null()}),
       "wrong counter signature - no authenticated attributes"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseWith(UnauthenticatedAttributes({CounterSignatureAttribute(CounterSigner(c.attributes))})),
              results::kUnexpected);
    EXPECT_TRUE(Traced(300, c.line));
  }
}

TEST_F(SignerInfo, ReadsATimestampToken) {
  const Bytes token = TimestampToken(der::GeneralizedTime("20231114221320Z"));
  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({TimestampAttribute(token)})), results::kOk);
  EXPECT_EQ(fields_.signingTime, Utc(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(fields_.counterSignatureDigestAlgorithmSignedData, hash_types::kSha256);
  EXPECT_EQ(fields_.timestampCertificateSerialNumber, u"77");
  EXPECT_EQ(View(fields_.counterSignatureEncryptedDigestBinaryData), Bytes(16, 0x44));
  // A token leaves this field empty; the message digest of its signer goes to
  // timestampSignerAttributes, checked below.
  EXPECT_TRUE(fields_.counterSignatureMessageDigest.empty());
  EXPECT_EQ(fields_.certificates.size(), 2u);  // the signature's, then the token's
  EXPECT_EQ(fields_.timestampToken.imprintHashType, hash_types::kSha256);
  EXPECT_EQ(View(fields_.timestampToken.imprintDigest), Bytes(32, 0x5A));
  ASSERT_FALSE(fields_.timestampToken.tstInfo.empty());
  // The SEQUENCE tag again: the field holds the token's content without the OCTET STRING around
  // it.
  EXPECT_EQ(fields_.timestampToken.tstInfo.front(), 0x30);
  EXPECT_EQ(fields_.timestampSignerAttributes.contentType.view(), oid::kTstInfo);
  EXPECT_EQ(View(fields_.timestampSignerAttributes.messageDigest), Bytes(32, 0x33));
  // The token's signer does not overwrite the signer's own fields.
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
  // The two digests differ, 0x11 for the signer and 0x33 for the token's signer, so a value stored
  // in the wrong set of attributes shows here.
  EXPECT_EQ(View(fields_.signerAttributes.messageDigest), Bytes(32, 0x11));
}

TEST_F(SignerInfo, ATokenWhoseGenerationTimeIsNoTimeFails) {
  // The characters form a valid time, but the type is PrintableString; the type alone makes the
  // parse fail.
  const Bytes token = TimestampToken(der::Printable("20231114221320Z"));
  EXPECT_EQ(ParseWith(UnauthenticatedAttributes({TimestampAttribute(token)})), results::kUnexpected);
  EXPECT_TRUE(Traced(300, "wrong timestamp token - generation time has wrong type"));
}

// The order within the attribute set decides which of the two is read, so both orders are tried.
// The times differ, 2020 and 2023, to tell which one was used.
TEST_F(SignerInfo, OnlyTheFirstOfCounterSignatureAndTokenIsRead) {
  const Bytes counter = CounterSignatureAttribute(CounterSigner(CounterSignerAttributes(
      {SigningTime(der::UtcTime("200101000000Z")), MessageDigest(Bytes(20, 0x99))})));
  const Bytes token = TimestampAttribute(TimestampToken(der::GeneralizedTime("20231114221320Z")));
  // An attribute that is neither of the two; placed first, it must be passed over without ending
  // the search.
  const Bytes other = Attribute("1.3.6.1.4.1.311.2.4.1", {der::Null()});

  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({other, counter, token})), results::kOk);
  EXPECT_EQ(fields_.signingTime, Utc(2020, 1, 1, 0, 0, 0));
  // One certificate shows that the token after the counter-signature was not opened, since its own
  // certificate would make two.
  EXPECT_EQ(fields_.certificates.size(), 1u);

  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({token, counter})), results::kOk);
  EXPECT_EQ(fields_.signingTime, Utc(2023, 11, 14, 22, 13, 20));
  // The counter-signature carries a digest of 0x99 bytes, so an empty field shows that it was
  // skipped after the token.
  EXPECT_TRUE(fields_.counterSignatureMessageDigest.empty());

  // Neither: the counter-signature fields stay as they were.
  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({other})), results::kOk);
  EXPECT_EQ(fields_.signingTime, 0u);
}

TEST_F(SignerInfo, WithoutAuthenticatedAttributes) {
  SignerParts signer;
  // Leaves the optional element out altogether, which is a different case from an element without
  // attributes.
  signer.authenticated.reset();
  signer.encrypted_digest = der::Octets(Bytes(4, 0x21));
  SignatureParts parts;
  parts.signer_infos = der::Set({signer.Encode()});
  bytes_ = parts.Encode();
  fields_ = SignedDataFields();
  fields_.parseFlags = parse_flags::kAll;
  // A preset that must survive: with no authenticated attributes the parse succeeds and does not
  // write this field. ParseWith would have cleared it, hence the steps by hand.
  fields_.digestEncryptionAlgorithm = 77;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes_, &tracer_, fields_, false), results::kOk);
  EXPECT_TRUE(fields_.authenticatedAttributesBinaryData.empty());
  EXPECT_EQ(fields_.digestEncryptionAlgorithm, 77u);
  EXPECT_EQ(View(fields_.encryptedDigestBinaryData), Bytes(4, 0x21));
  EXPECT_EQ(fields_.signerAttributes.contentTypeCount, 0u);

  // A token's signer without them likewise.
  SignatureParts token;
  // A token content whose third element, the message imprint, is an empty SEQUENCE. It has neither
  // algorithm nor digest, yet the version, policy, serial number and time around it keep the token
  // readable.
  token.content_info = der::Seq(
      {der::Oid(oid::kTstInfo),
       der::Ctx(0, {der::Octets(der::Seq({der::Int(1), der::Oid("1.2.3"), der::Seq({}), der::Int(1),
                                          der::GeneralizedTime("20200101000000Z")}))})});
  token.signer_infos = der::Set({signer.Encode()});
  ASSERT_EQ(ParseWith(UnauthenticatedAttributes({TimestampAttribute(token.Encode())})),
            results::kOk);
  EXPECT_EQ(View(fields_.counterSignatureEncryptedDigestBinaryData), Bytes(4, 0x21));
  EXPECT_TRUE(fields_.counterSignatureAuthenticatedAttributesBinaryData.empty());
  EXPECT_EQ(fields_.timestampToken.imprintHashType, 0u);  // no imprint to read
}

TEST_F(SignerInfo, OnlyTheFirstSignerIsRead) {
  SignerParts second;
  // Only the serial number sets the second signer apart; were it read last, the text below would
  // be "99".
  second.issuer_and_serial = der::Seq({CaName(), der::Int(0x99)});
  SignatureParts parts;
  parts.signer_infos = der::Set({SignerParts().Encode(), second.Encode()});
  bytes_ = parts.Encode();
  // The fields need no reset here, as each test gets a new fixture and this one parses once.
  fields_.parseFlags = parse_flags::kAll;
  ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes_, &tracer_, fields_, false), results::kOk);
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
}

TEST_F(SignerInfo, UnknownAlgorithmsOfTheSigner) {
  SignerParts signer;
  signer.digest_algorithm = der::AlgId("1.2.840.113549.2.2");  // MD2
  EXPECT_EQ(ParseWith(std::nullopt, signer), results::kNotFound);
  EXPECT_TRUE(Traced(300, "crypt\tError: SignerInfo::digestAlgorithm unknown value"));
  // Back to a valid signer, so that the second parse can fail only for its encryption algorithm.
  signer = SignerParts();
  // This identifier names a digest and RSA together, and is not accepted where the digest
  // encryption algorithm is expected.
  signer.encryption_algorithm = der::AlgId("1.2.840.113549.1.1.5");  // sha1WithRSAEncryption
  EXPECT_EQ(ParseWith(std::nullopt, signer), results::kNotFound);
  EXPECT_TRUE(Traced(300, "crypt\tError: SignerInfo::digestEncryptionAlgorithm unknown value"));
}

// Counts and values are recorded separately: a repeated attribute raises the count but keeps the
// first value.
TEST_F(SignerInfo, CountsContentTypeAndMessageDigestAttributes) {
  struct Case {
    const char* name;
    Bytes attributes;
    std::uint32_t content_types;
    const char* content_type;
    std::uint32_t digests;
    Bytes digest;
  };
  const Bytes type = der::Oid(oid::kSpcIndirectDataContent);
  // The counts are of attributes, not of values: two values in one set count once and leave the
  // value empty, as does a value of the wrong type. In the last case the digest before the
  // unreadable INTEGER is kept, while the content type after it is not counted.
  const Case kCases[] = {
      {"one of each",
       der::Ctx(0, {Attribute(oid::kContentType, {type}), MessageDigest(Bytes(32, 7))}), 1,
       "1.3.6.1.4.1.311.2.1.4", 1, Bytes(32, 7)},
      {"two of each: the first's value",
       der::Ctx(0, {Attribute(oid::kContentType, {type}), MessageDigest(Bytes(32, 7)),
                    Attribute(oid::kContentType, {der::Oid("1.2.3")}), MessageDigest(Bytes(32, 8))}),
       2, "1.3.6.1.4.1.311.2.1.4", 2, Bytes(32, 7)},
      {"two values in one set: no value",
       der::Ctx(0, {Attribute(oid::kContentType, {type, type}),
                    Attribute(oid::kMessageDigest, {der::Octets({1}), der::Octets({2})})}),
       1, "", 1, {}},
      {"values of the wrong type",
       der::Ctx(0, {Attribute(oid::kContentType, {der::Int(1)}),
                    Attribute(oid::kMessageDigest, {der::Int(1)})}),
       1, "", 1, {}},
      {"none", der::Ctx(0, {SigningTime(der::UtcTime("240101000000Z"))}), 0, "", 0, {}},
      {"the walk stops at what it cannot read",
       der::Ctx(0, {MessageDigest(Bytes(32, 7)), der::Int(5), Attribute(oid::kContentType, {type})}),
       0, "", 1, Bytes(32, 7)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SignerParts signer;
    signer.authenticated = c.attributes;
    // The parse succeeds in every case, so a caller learns of a missing or repeated attribute from
    // the counts and not from the result.
    ASSERT_EQ(ParseWith(std::nullopt, signer), results::kOk);
    EXPECT_EQ(fields_.signerAttributes.contentTypeCount, c.content_types);
    EXPECT_EQ(fields_.signerAttributes.contentType.view(), c.content_type);
    EXPECT_EQ(fields_.signerAttributes.messageDigestCount, c.digests);
    EXPECT_EQ(View(fields_.signerAttributes.messageDigest), c.digest);
  }
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
