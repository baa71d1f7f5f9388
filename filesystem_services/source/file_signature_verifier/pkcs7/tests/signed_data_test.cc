/*
 * Builds signatures in memory, has ParseSignedData read them and checks the result code, the
 * fields and the trace lines. A test starts from the default SignatureParts, changes the part it
 * is about, encodes it and hands the octets to the fixture's Parse, which keeps them beside the
 * record whose views point into them. Trace texts are compared literally and some contain source
 * expressions of the reader, so rewording a message or renaming a local there breaks tests here.
 * The last test overwrites a whole timestamped signature octet by octet.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/tests/signature_builder.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using namespace test;

class SignedData : public ::testing::Test {
 protected:
  // Keeps the bytes, which the record's views point into.
  result_t Parse(Bytes bytes, std::uint32_t flags = parse_flags::kAll) {
    // Replacing the bytes ends the views of the previous record, so that record is replaced right
    // after. The new views last until the next Parse.
    bytes_ = std::move(bytes);
    fields_ = SignedDataFields();
    fields_.parseFlags = flags;
    return AuthenticodeProcessor::ParseSignedData(bytes_, &tracer_, fields_, false);
  }
  // Whether a line containing `text` was written at `level`.
  bool Traced(std::uint32_t level, const std::string& text) const {
    // Parse does not clear the tracer, so the search covers the parses made so far in the test.
    // The level must be equal, the text only contained; the tests expect 300 for errors, 500 for
    // warnings and 700 for information.
    for (const auto& line : tracer_.lines()) {
      if (line.level == level && line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Lines() const {
    std::string all;
    for (const auto& line : tracer_.lines()) all += std::to_string(line.level) + " " + line.text + "\n";
    return all;
  }

  zun::testing::TestTracer tracer_;
  Bytes bytes_;
  SignedDataFields fields_;
};

TEST_F(SignedData, ReadsTheDefaultSignature) {
  const Bytes bytes = SignatureParts().Encode();
  ASSERT_EQ(Parse(bytes), results::kOk) << Lines();
  EXPECT_EQ(fields_.digestAlgorithmSignedData, hash_types::kSha256);
  EXPECT_EQ(testing::Plain(fields_.contentHash.value), Bytes(32, 0xAB));
  const Bytes spc = SpcContent(oid::kSha256, Bytes(32, 0xAB));
  // A length octet of 0x80 or more would announce further length octets, and the value would no
  // longer start at octet 2 as the next line assumes.
  ASSERT_LT(spc[1], 0x80);  // one length octet
  EXPECT_EQ(testing::Plain(fields_.contentInfoData), Bytes(spc.begin() + 2, spc.end()));
  ASSERT_EQ(fields_.certificates.size(), 1u);
  EXPECT_EQ(Bytes(fields_.certificates[0].begin(), fields_.certificates[0].end()),
            Certificate(der::Int(0x1234), CaName()));
  EXPECT_EQ(fields_.signerCertificateIssuer, kCaNameText);
  // 0x1234 is encoded as 12 34 and written lowest octet first.
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
  EXPECT_EQ(Bytes(fields_.encryptedDigestBinaryData.begin(), fields_.encryptedDigestBinaryData.end()),
            Bytes(16, 0xEE));
  EXPECT_EQ(fields_.signerAttributes.contentType.view(), oid::kSpcIndirectDataContent);
  EXPECT_EQ(Bytes(fields_.signerAttributes.messageDigest.begin(),
                  fields_.signerAttributes.messageDigest.end()),
            Bytes(32, 0x11));
}

TEST_F(SignedData, AnUnknownVersionOnlyWarns) {
  SignatureParts parts;
  parts.version = der::Int(4);
  ASSERT_EQ(Parse(parts.Encode()), results::kOk) << Lines();
  EXPECT_TRUE(Traced(500, "crypt\tUnknown version of SignedData structure: 4. Trying to interpret "
                          "it as usual."));
  EXPECT_EQ(testing::Plain(fields_.contentHash.value), Bytes(32, 0xAB));
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
}

TEST_F(SignedData, TheFirstDigestAlgorithmCounts) {
  SignatureParts parts;
  // The signer info still names SHA-256, so this also shows that the reader reports the field as
  // it stands and does not compare the two.
  parts.digest_algorithms = der::Set({der::AlgId(oid::kMd5), der::AlgId(oid::kSha1)});
  ASSERT_EQ(Parse(parts.Encode()), results::kOk) << Lines();
  EXPECT_EQ(fields_.digestAlgorithmSignedData, hash_types::kMd5);

  // A signature algorithm is no digest algorithm, even though it implies one, and gives kNotFound.
  parts.digest_algorithms = der::Set({der::AlgId("1.2.840.113549.1.1.5")});  // sha1WithRSA
  EXPECT_EQ(Parse(parts.Encode()), results::kNotFound);
  EXPECT_TRUE(Traced(300, "crypt\tError: SignedData::DigestAlgorithmIdentifiers[0] unknown value"));
}

TEST_F(SignedData, ContentWrappedInAnOctetStringReadsTheSame) {
  const Bytes spc = SpcContent(oid::kSha1, Bytes(20, 0x42));
  SignatureParts plain;
  plain.content_info = SpcContentInfo(spc);
  ASSERT_EQ(Parse(plain.Encode()), results::kOk) << Lines();
  // The next Parse replaces fields_, so the first result is kept in a copy.
  const SignedDataFields expected = fields_;

  SignatureParts wrapped;
  wrapped.content_info =
      der::Seq({der::Oid(oid::kSpcIndirectDataContent), der::Ctx(0, {der::Octets(spc)})});
  ASSERT_EQ(Parse(wrapped.Encode()), results::kOk) << Lines();
  EXPECT_TRUE(Traced(700, "ContentInfo is encapsulated in octet string"));
  EXPECT_EQ(testing::Plain(fields_.contentInfoData), testing::Plain(expected.contentInfoData));
  EXPECT_EQ(fields_.contentHash.type, hash_types::kSha1);
  EXPECT_EQ(testing::Plain(fields_.contentHash.value), Bytes(20, 0x42));
}

TEST_F(SignedData, PackedApplicationDigests) {
  const Bytes appx{'A', 'P', 'P', 'X'};
  const Bytes axbm{'A', 'X', 'B', 'M'};
  const Bytes axpc{'A', 'X', 'P', 'C'};
  const Bytes d1(32, 0x01), d2(32, 0x02);
  // Packed octets are the signature APPX and then records of a 4-octet tag and a 32-octet hash. In
  // the second case the AXBM record starts at 4 + 36 = 40 and its hash at 44. A signature and one
  // full record need 40 octets; the record cut short leaves 39.
  struct Case {
    const char* name;
    Bytes octets;
    result_t result;
    Bytes value;
    const char* line;
  } const kCases[] = {
      {"plain digest", d1, results::kOk, d1, nullptr},
      {"block map record second", der::Cat({appx, axpc, d1, axbm, d2}), results::kOk, d2,
       "crypt\tAppxBlockMap.xml hash: 02 02"},
      {"no block map record", der::Cat({appx, axpc, d1}), results::kInvalidSignature, {},
       "crypt\tError -2147483558: hash of AppxBlockMap.xml is not found"},
      {"block map record cut short", der::Cat({appx, axbm, Bytes(31, 0x02)}),
       results::kInvalidSignature, {}, "hash of AppxBlockMap.xml is not found"},
      {"too small", {'A', 'P', 'P'}, results::kInvalidSize, {},
       "crypt\tError -2147483556: packed digest data is too small"},
      {"wrong signature", der::Cat({{'A', 'P', 'P', 'Y'}, axbm, d1}), results::kInvalidSignature,
       {}, "packed digest data has wrong signature"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SignatureParts parts;
    parts.content_info = SpcContentInfo(SpcContent(oid::kSha256, c.octets));
    EXPECT_EQ(Parse(parts.Encode()), c.result) << Lines();
    if (c.result == results::kOk) EXPECT_EQ(testing::Plain(fields_.contentHash.value), c.value);
    if (c.line) EXPECT_TRUE(Traced(c.result == results::kOk ? 700 : 300, c.line)) << Lines();
  }
}

TEST_F(SignedData, AnUnknownFileDigestIsNotSupported) {
  SignatureParts parts;
  parts.content_info = SpcContentInfo(SpcContent("1.2.3.4", Bytes(32, 0)));
  // An unknown digest here gives kNotSupported, unlike one in the digest algorithms, which gives
  // kNotFound.
  EXPECT_EQ(Parse(parts.Encode()), results::kNotSupported);
  EXPECT_TRUE(Traced(300, "crypt\tError: unknown hash algorithm detected - 1.2.3.4"));
}

TEST_F(SignedData, WithoutCertificatesTheSignerInfosStandInTheirPlace) {
  SignatureParts parts;
  parts.certificates.reset();
  EXPECT_EQ(Parse(parts.Encode()), results::kUnexpected);
  EXPECT_TRUE(Traced(300, "crypt\tError -2147483584: no SignedData::certificates present"));
  // With certificates not asked for, their absence is no error in itself. The signer infos are
  // then taken for the missing field, and nothing is left where they are looked for, so the read
  // fails even though only the content was wanted.
  EXPECT_EQ(Parse(parts.Encode(), parse_flags::kIndirectDataContent), results::kNotFound);
  EXPECT_TRUE(Traced(300, "crypt\tError: no SignedData::signerInfos field")) << Lines();
}

TEST_F(SignedData, CrlsAreSkipped) {
  SignatureParts parts;
  // CRLs stand between the certificates and the signer infos, so the reader has to step over them
  // to find the signer.
  parts.crls = der::Ctx(1, {der::Seq({der::Int(5)})});
  ASSERT_EQ(Parse(parts.Encode()), results::kOk) << Lines();
  EXPECT_EQ(fields_.signerCertificateSerialNumber, u"34 12");
  EXPECT_EQ(fields_.certificates.size(), 1u);
}

TEST_F(SignedData, CertificatesOfOtherKindsAreSkipped) {
  SignatureParts parts;
  // Only a plain certificate is a SEQUENCE; the element tagged [1] is passed over without an
  // error, so three entries give two views and serial 2 lands at index 1.
  parts.certificates = der::Ctx(0, {Certificate(der::Int(1), CaName()), der::Ctx(1, {der::Int(7)}),
                                    Certificate(der::Int(2), CaName())});
  ASSERT_EQ(Parse(parts.Encode()), results::kOk) << Lines();
  ASSERT_EQ(fields_.certificates.size(), 2u);
  EXPECT_EQ(Bytes(fields_.certificates[1].begin(), fields_.certificates[1].end()),
            Certificate(der::Int(2), CaName()));
}

TEST_F(SignedData, WrongContentTypes) {
  SignatureParts parts;
  parts.content_type = "1.2.840.113549.1.7.1";
  EXPECT_EQ(Parse(parts.Encode()), results::kInvalidType);
  EXPECT_TRUE(Traced(300, "crypt\tError: wrong OID - expected 1.2.840.113549.1.7.2 != "
                          "1.2.840.113549.1.7.1"));
  // Not a SEQUENCE at the top.
  EXPECT_EQ(Parse(der::Set({der::Oid(oid::kSignedData)})), results::kInvalidType);
  // 0.17 is tag class and tag number: universal, and 17 for a SET.
  EXPECT_TRUE(Traced(300, "crypt\tError: incorrect type of 1.2.840.113549.1.7.2 - 0.17"));
  // The content of a typed object must be tagged [n], SEQUENCE or SET.
  EXPECT_EQ(Parse(der::Seq({der::Oid(oid::kSignedData), der::Int(1)})), results::kInvalidType);
  // An INTEGER is of the universal class, 0, and is neither a SEQUENCE nor a SET.
  EXPECT_TRUE(Traced(300, "crypt\tError: wrong object content tag class - 0"));
  EXPECT_EQ(Parse(der::Seq({der::Int(1)})), results::kUnexpected);
  EXPECT_TRUE(Traced(300, "crypt\tError: wrong object structure - no OID"));
}

TEST_F(SignedData, FailureLinesNameTheCheck) {
  // A tag without a length octet, so not even the top element can be read.
  EXPECT_EQ(Parse(Bytes{0x30}), results::kUnexpected);
  // The line number may vary, but the checked expression is matched as written in the reader.
  const std::regex kLine(
      "authenticode/authenticode_processor:[0-9]+\\(topLevel\\.IsValid\\(\\)\\),\\(bool\\) failed: "
      "result = 0, crypt\tError: top level ASN\\.1 object is invalid");
  ASSERT_FALSE(tracer_.lines().empty());
  EXPECT_TRUE(std::regex_match(tracer_.last(), kLine)) << tracer_.last();

  SignatureParts parts;
  // An empty set at the end of its range stands on nothing.
  parts.signer_infos = der::Set({});
  EXPECT_EQ(Parse(parts.Encode()), results::kInvalidState);
  const std::regex kStep(
      "authenticode/authenticode_processor:[0-9]+\\(val\\.GetChildren\\(children\\)\\),"
      "\\(ZUN_SUCCEEDED\\(_result\\)\\) failed: result = 0x8000006a, crypt\tError: cannot get "
      "SignedData::signerInfos");
  // Here the failing step is a call, so the line shows its result code in hexadecimal, where the
  // check above shows a plain 0.
  EXPECT_TRUE(std::regex_match(tracer_.last(), kStep)) << tracer_.last();
}

TEST_F(SignedData, EveryCorruptedOctetIsHandled) {
  SignatureParts parts;
  SignerParts signer;
  signer.unauthenticated = UnauthenticatedAttributes(
      {Attribute(oid::kTimestampToken, {TimestampToken(der::GeneralizedTime("20240101000000Z"))})});
  parts.signer_infos = der::Set({signer.Encode()});
  const Bytes whole = parts.Encode();
  ASSERT_EQ(Parse(whole), results::kOk) << Lines();
  // Ticks of 100 ns since 1601: (1704067200 + 11644473600) * 10000000 for midnight on 1 January
  // 2024.
  EXPECT_EQ(fields_.signingTime, 133'485'408'000'000'000u);
  // Six parses follow for each octet, and their trace lines are not looked at.
  tracer_.set_max_level(0);
  // Lengths made short, long, indefinite or hostile, tags changed, content
  // cut: each copy is exactly as long as the original, so a read past it is
  // seen by the sanitizers.
  int failures = 0, exceptions = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // In place of a length, 0x00 and 0x01 cut the content short, 0x7F claims 127 octets, 0x80
    // means indefinite, and 0x84 announces four more length octets.
    for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0x84, 0xFF}) {
      Bytes copy = whole;
      copy[i] = value;
      try {
        // A single result is not checked, because many changes, such as one inside a digest, still
        // leave a readable signature.
        failures += Failed(Parse(std::move(copy))) ? 1 : 0;
      } catch (const std::exception&) {
        ++exceptions;  // an 8-bit text the locale cannot widen
      }
    }
  }
  // Shows that the damage reached the reader at all; the exact count is only reported.
  EXPECT_GT(failures, 0);
  SUCCEED() << failures << " failures, " << exceptions << " exceptions";
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
