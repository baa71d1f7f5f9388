// Signatures osslsigncode made at test time with the trust fixture's keys,
// judged by VerifySignedData against the fixture's root, CRLs and distrust.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/tests/signature_builder.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/time/file_time.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

using testing::GetTrustFixture;
using testing::ReadFileBytes;
using Octets = std::vector<std::uint8_t>;

// The authority's clock in the fixture: 2021-06-01 00:00:00 UTC.
const std::uint64_t kTsaTime = platform::FileTimeFromUnixTime(1622505600, 0);

// A verifier that answers from a list, certificate by certificate.
class ListVerifier final : public ICertificateVerifier {
 public:
  // The counts are constant because the tests keep the verifier on the stack: Release must not
  // destroy it.
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  result_t QueryInterface(iid_t, void** out) override {
    *out = nullptr;
    return results::kNoInterface;
  }
  // Records the request, then fails or answers by the request's position. A certificate is
  // recorded even when the call fails.
  result_t CheckCertificate(const CertificateInfo& request, CertificateStatus& status) override {
    // The copy keeps pointers that dangle after the call. Plain members such as certType and
    // chainType can be read later; the serial number has to come from serials.
    requests.push_back(request);
    // The views live only during the call.
    serials.emplace_back(request.serialNumberBegin, request.serialNumberEnd);
    if (failure != 0) return failure;
    // The request was just added, so its index is size minus one. The count runs on over several
    // verifications with the same verifier, which is why a test with position-dependent answers
    // makes a new one for each case.
    const std::size_t i = requests.size() - 1;
    // The answers repeat: {1} serves a chain of any length, and with {1, 3, 1} a fourth request
    // gets the first answer again. An empty list gives no opinion.
    status.result = answers.empty() ? CertificateStatus::kNoOpinion : answers[i % answers.size()];
    // Unlike the answers, the times do not repeat; past the end of the list status.ttl stays as
    // the caller set it.
    if (i < ttls.size()) status.ttl = ttls[i];
    return results::kOk;
  }

  std::vector<std::int32_t> answers;
  std::vector<std::uint32_t> ttls;
  // Zero means "answer from the list"; another value is returned in place of an answer.
  result_t failure = 0;
  std::vector<CertificateInfo> requests;
  std::vector<std::u16string> serials;
};

// Judges fixture signatures under trust, CRL and distrust directories that are set through free
// functions, not passed to the processor. A test that changes one of them relies on TearDown to
// undo it.
class VerifySignedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &GetTrustFixture();
    platform::SetTrustDirectory(fixture_->Path("trust"));
    platform::SetCrlDirectory(fixture_->Path("crl"));
    platform::SetDistrustDirectory("");
  }
  // These settings outlive the fixture object, so a directory left set would also steer the tests
  // that run afterwards.
  void TearDown() override {
    platform::SetTrustDirectory("");
    platform::SetCrlDirectory("");
    platform::SetDistrustDirectory("");
  }

  // The verdict on `signature`, with the results in results_.
  result_t Verify(const Octets& signature, std::uint32_t verificationFlags = 0,
                  ICertificateVerifier* verifier = nullptr) {
    // Marks where this verification's trace begins, since the tracer keeps the lines of the
    // earlier ones in the same test.
    mark_ = locator_.tracer.lines().size();
    // Parameters and results start afresh, so a test can verify several times without an earlier
    // verdict showing through.
    params_ = VerificationParams2();
    results_ = VerificationResults2();
    params_.verificationFlags = verificationFlags;
    params_.certificateVerifier = verifier;
    VerificationData data(&params_, &results_);
    SignatureProcessor processor(&locator_);
    return processor.VerifySignedData({signature.data(), signature.size()}, data);
  }
  // Reads a new copy from disk on each call, so a test may edit the octets without spoiling the
  // shared fixture.
  Octets Signature(const std::string& name) const { return ReadFileBytes(fixture_->Path(name + ".p7")); }

  // The trace lines of the last verification.
  std::string Lines() const {
    std::string all;
    const auto lines = locator_.tracer.lines();
    for (std::size_t i = mark_; i < lines.size(); ++i) {
      all += std::to_string(lines[i].level) + " " + lines[i].text + "\n";
    }
    return all;
  }

  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  VerificationParams2 params_;
  VerificationResults2 results_;
  std::size_t mark_ = 0;
};

// Several rows form pairs that differ in one thing. An expired signer gives 0x5 with a time-stamp
// and 0x11 without. The revoked one gives 0x3, but 0x5 once the revocation check is switched off,
// so revocation is the sole objection to it.
TEST_F(VerifySignedDataTest, VerdictsOfTheFixtureSignatures) {
  struct Case {
    const char* name;
    std::uint32_t verificationFlags;
    result_t result;
    std::uint32_t flags;
  } cases[] = {
      {"good", 0, 0, 0x5},
      {"good-ts", 0, 0, 0x5},
      {"foreign", 0, 1, 0x41},
      {"expired-ts", 0, 0, 0x5},    // time-stamped inside its validity
      {"expired-nots", 0, 1, 0x11},
      {"revoked", 0, 1, 0x3},
      {"revoked", verification_flags::kNoRevocationCheck, 0, 0x5},
      {"wrong-usage", 0, 1, 0xa1},
      {"good-cs", 0, 0, 0x5},       // a PKCS#9 counter-signature
      {"expired-cs", 0, 1, 0x11},   // counter-signed now, after its validity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verify(Signature(c.name), c.verificationFlags), c.result) << Lines();
    EXPECT_EQ(results_.flags, c.flags);
  }
}

TEST_F(VerifySignedDataTest, TrustedSignerTextsAndSigningTime) {
  ASSERT_EQ(Verify(Signature("good-ts")), 0);
  EXPECT_EQ(results_.displayName.view(), u"Trust Test Signer");
  EXPECT_EQ(results_.commonName.view(), u"Trust Test Signer");
  EXPECT_EQ(results_.organization.view(), u"Trust Test");
  EXPECT_EQ(results_.serialNumber.view(), u"00 10");  // the reader's text of 0x1000
  EXPECT_EQ(results_.signingTime, kTsaTime);
  EXPECT_EQ(results_.additionalSignatureInfo.issuer.view(),
            u"CN=Trust Test Intermediate, OU=Signing, O=Trust Test, C=DE");
  EXPECT_EQ(results_.additionalSignatureInfo.hasThumbprint, 1u);
  EXPECT_EQ(results_.additionalSignatureInfo.thumbprint.size(), 20u);
  EXPECT_EQ(results_.validFrom, platform::FileTimeFromUnixTime(1577836800, 0));
  // Without a time-stamp the signer is still trusted, but no signing time is reported.
  ASSERT_EQ(Verify(Signature("good")), 0);
  EXPECT_EQ(results_.signingTime, 0u);
}

TEST_F(VerifySignedDataTest, CounterSignatureGivesItsSigningTime) {
  // Taken after SetUp has fetched the fixture and before the verdict: the counter-signature
  // already exists, so its time cannot be later than this.
  const std::uint64_t before = platform::GetSystemTimeAsFileTime();
  ASSERT_EQ(Verify(Signature("good-cs")), 0) << Lines();
  // Made when the fixture was, by the responder's clock.
  EXPECT_GT(results_.signingTime, platform::FileTimeFromUnixTime(1700000000, 0));
  EXPECT_LE(results_.signingTime, before);
}

// Compares only pass or fail, since the tool's exit status knows no flags. The tool reads the
// whole .exe, Verify the signature kept beside it as .p7.
TEST_F(VerifySignedDataTest, OsslsigncodeAgreesOnWhichPass) {
  const std::string crls = fixture_->Path("crls.pem");
  // The tool takes its CRLs from one file, so those in the directory are joined into one.
  ASSERT_EQ(testing::RunCommand("cat '" + fixture_->Path("crl") + "'/*.pem > '" + crls + "'"), 0);
  for (const char* name : {"good", "good-ts", "good-cs", "foreign", "expired-ts", "expired-nots",
                           "revoked", "wrong-usage", "expired-selfts", "expired-latets"}) {
    SCOPED_TRACE(name);
    const std::string root = fixture_->Path("root.crt");
    const int theirs = testing::RunCommand(
        "osslsigncode verify -CAfile '" + root + "' -TSA-CAfile '" + root + "' -CRLfile '" + crls +
        "' -ignore-cdp -in '" + fixture_->Path(std::string(name) + ".exe") + "' >/dev/null 2>&1");
    // Both answers are reduced to a bool: 0 is a pass on either side, and the non-zero values need
    // not agree.
    EXPECT_EQ(Verify(Signature(name)) == 0, theirs == 0);
  }
}

// The root stays trusted and the signature is the one that passes elsewhere with 0x5, so the
// refusal comes from the distrusted intermediate alone.
TEST_F(VerifySignedDataTest, DistrustedIntermediate) {
  testing::TempDir distrust;
  std::filesystem::copy_file(fixture_->Path("intermediate.crt"), distrust.Path("x.pem"));
  platform::SetDistrustDirectory(distrust.path());
  EXPECT_EQ(Verify(Signature("good")), 1);
  EXPECT_EQ(results_.flags, 0x49u);
}

// `signature` read as the processor reads it.
result_t Parsed(const Octets& signature, SignedDataFields& fields) {
  // The fields hold views into `signature`, and callers work out offsets by subtracting its data
  // pointer from theirs. The octets must therefore outlive the fields and must not be moved while
  // these are in use.
  fields.parseFlags = parse_flags::kAll;
  return AuthenticodeProcessor::ParseSignedData({signature.data(), signature.size()}, nullptr,
                                                fields, false);
}

// Replaces the last occurrence of `from` in `bytes` by `to` (same size).
void ReplaceLast(Octets& bytes, const Octets& from, const Octets& to) {
  // The last occurrence is wanted because the signer information comes after the content and the
  // certificates, which may hold the same octets. Equal sizes keep the enclosing DER lengths
  // right.
  auto it = std::find_end(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  std::copy(to.begin(), to.end(), it);
}

TEST_F(VerifySignedDataTest, SignerCertificateMissing) {
  // The signer information names serial 0x1007, which no certificate has.
  Octets signature = Signature("good");
  // The pattern is the DER INTEGER 0x1000. The signer's certificate holds it too, but earlier, so
  // the certificate keeps its serial and only the reference to it changes.
  ReplaceLast(signature, {0x02, 0x02, 0x10, 0x00}, {0x02, 0x02, 0x10, 0x07});
  EXPECT_EQ(Verify(signature), 1);
  // The search among the certificates comes back empty-handed, and that gives 0xa1 and kFalse
  // rather than a failure.
  EXPECT_EQ(results_.flags, 0xa1u);
}

TEST_F(VerifySignedDataTest, TransplantedContentIsABadDigest) {
  // Another file's digest in SpcIndirectDataContent: the signed attributes
  // still verify, their messageDigest no longer names the content.
  Octets signature = Signature("good");
  SignedDataFields fields;
  ASSERT_EQ(Parsed(signature, fields), results::kOk);
  // Copied out first, because the field is a view into the very octets that are about to be
  // overwritten.
  Octets digest(fields.contentHash.value.begin(), fields.contentHash.value.end());
  ASSERT_EQ(digest.size(), 32u);
  Octets other = digest;
  other[0] ^= 0xFF;
  ReplaceLast(signature, digest, other);
  EXPECT_EQ(Verify(signature), 1);
  EXPECT_EQ(results_.flags, 0xa1u);
}

// Adds `delta` to the length of every DER element of `bytes[begin, end)` whose
// content holds `at`; each such length keeps its number of octets.
void AdjustEnclosingLengths(Octets& bytes, std::size_t begin, std::size_t end, std::size_t at,
                            std::ptrdiff_t delta) {
  // Steps over the siblings until one holds `at`, corrects that one, then goes down into it. It
  // finds its way by the old lengths, so it has to run before octets are inserted or removed.
  std::size_t pos = begin;
  while (pos + 2 <= end) {
    const std::uint8_t tag = bytes[pos];
    std::size_t lengthAt = pos + 1;
    std::size_t octets = 0, length = bytes[lengthAt];
    // With the high bit set, the low seven bits say how many length octets follow; otherwise the
    // octet is the length itself.
    if (length & 0x80) {
      octets = length & 0x7F;
      length = 0;
      for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | bytes[lengthAt + 1 + i];
    }
    const std::size_t content = lengthAt + 1 + octets;
    const std::size_t next = content + length;
    // An element whose content begins exactly at `at` counts as holding it, so inserting before a
    // first child still lengthens the parent. The element that starts at `at` is left alone,
    // because its content begins later.
    if (content <= at && at < next) {
      // Worked out signed, since delta is negative when the new part is shorter.
      const std::size_t adjusted = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + delta);
      if (octets == 0) {
        bytes[lengthAt] = static_cast<std::uint8_t>(adjusted);
      } else {
        // Written from the lowest octet backwards. For 30 82 01 00 and a delta of 5, the length
        // 0x100 becomes 0x105: 05 goes into the second length octet, then 01 into the first.
        for (std::size_t i = 0; i < octets; ++i) {
          bytes[lengthAt + octets - i] = static_cast<std::uint8_t>(adjusted >> (8 * i));
        }
      }
      // The bit 0x20 marks a constructed element; a primitive one has no elements inside to
      // correct.
      if (tag & 0x20) AdjustEnclosingLengths(bytes, content, next, at, delta);
      return;
    }
    pos = next;
  }
}

TEST_F(VerifySignedDataTest, GraftedTokenDoesNotSaveAnExpiredSigner) {
  // The time-stamp token of another signature (same authority, same time)
  // in place of the expired signer's own: the last attribute of both.
  const Octets oid = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01};
  Octets expired = Signature("expired-ts");
  const Octets good = Signature("good-ts");
  // The attribute's identifier is searched from the end. As this is the last attribute in both
  // signatures, everything from here to the end of the octets belongs to the token.
  const auto at = std::find_end(expired.begin(), expired.end(), oid.begin(), oid.end());
  const auto from = std::find_end(good.begin(), good.end(), oid.begin(), oid.end());
  ASSERT_NE(at, expired.end());
  ASSERT_NE(from, good.end());
  const std::size_t offset = static_cast<std::size_t>(at - expired.begin());
  // The difference between the two tails: with 3000 octets in the good one and 2990 in the expired
  // one, the enclosing elements grow by 10.
  const std::ptrdiff_t delta = (good.end() - from) - (expired.end() - at);
  // Must come before the resize, while the lengths still describe the octets that are there.
  AdjustEnclosingLengths(expired, 0, expired.size(), offset, delta);
  expired.resize(offset);
  expired.insert(expired.end(), from, good.end());
  EXPECT_EQ(Verify(expired), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
  // The grafted token was read, and refused.
  EXPECT_NE(Lines().find("timestamp is not valid, its time is not used"), std::string::npos);
}

// The four refused signatures share the flag 0x20, so the trace text is what shows which
// certificate and which weakness was found. Index 0 is the leaf, index 1 the intermediate.
TEST_F(VerifySignedDataTest, WeakAlgorithmsAreRefused) {
  struct Case {
    const char* name;
    result_t result;
    std::uint32_t flags;
    const char* traced;  // empty: trusted
  } cases[] = {
      // RSA-512 leaf and RSA-1024 intermediate, both signed md5WithRSA.
      {"weak-all", 1, 0x20, "certificate 0 of the chain: RSA key of 512 bits"},
      {"md5-cert", 1, 0x20, "certificate 0 of the chain: signed md5WithRSAEncryption"},
      {"rsa512-leaf", 1, 0x20, "certificate 0 of the chain: RSA key of 512 bits"},
      {"rsa512-int", 1, 0x20, "certificate 1 of the chain: RSA key of 512 bits"},
      // SHA-1 certificates and image digest, RSA-1024 keys: still accepted.
      {"sha1-1024", 0, 0x5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verify(Signature(c.name)), c.result) << Lines();
    EXPECT_EQ(results_.flags, c.flags);
    if (*c.traced) {
      EXPECT_NE(Lines().find(c.traced), std::string::npos) << Lines();
    }
  }
  // The caller's verifier cannot vouch for a broken chain.
  ListVerifier verifier;
  // The answer 1 is the one that makes even the foreign signature trusted in CustomAnswersCombine;
  // here the flags must stay at 0x20.
  verifier.answers = {1};
  EXPECT_EQ(Verify(Signature("md5-cert"), 0, &verifier), 1);
  EXPECT_EQ(results_.flags, 0x20u);
}

// The refused time-stamp is not a verdict of its own: the signer falls back to plain expiry, 0x11,
// and no signing time is reported.
TEST_F(VerifySignedDataTest, Md5TimestampDoesNotSaveAnExpiredSigner) {
  EXPECT_EQ(Verify(Signature("expired-md5ts")), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
  EXPECT_NE(Lines().find("timestamp digest MD5 is refused"), std::string::npos) << Lines();
}

TEST_F(VerifySignedDataTest, Md5SignedAuthorityDoesNotSaveAnExpiredSigner) {
  EXPECT_EQ(Verify(Signature("expired-md5tsa")), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
  // The certificate meant here is the time-stamp authority's, not the signer's; the words
  // "timestamp chain" tell the two apart.
  EXPECT_NE(Lines().find("timestamp chain refused, certificate 0 of the chain: signed md5WithRSAEncryption"),
            std::string::npos)
      << Lines();
}

// The two signatures show both sides of the rule: the authority's validity is measured at the
// stamped time, not at the time of the verification.
TEST_F(VerifySignedDataTest, TimestampAuthorityMustBeValidWhenItStamped) {
  // Its certificate is valid 2024-2025; it stamped at 2021-06-01.
  EXPECT_EQ(Verify(Signature("expired-latets")), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
  // The authority valid then and expired since still stamps.
  EXPECT_EQ(Verify(Signature("expired-ts")), 0) << Lines();
  EXPECT_EQ(results_.signingTime, kTsaTime);
}

// `text` as the bytes of a GeneralizedTime.
Octets GeneralizedTime(const std::string& text) {
  // The tag 0x18 and a single length octet, so the text must stay below 128 characters.
  // "20210601000000Z" has 15, which gives 18 0F before the text.
  Octets bytes = {0x18, static_cast<std::uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST_F(VerifySignedDataTest, EditedGenTimeDoesNotSaveAnExpiredSigner) {
  // The genuine token's genTime moved to another day of the signer's
  // validity: its signer's messageDigest no longer covers the TSTInfo.
  Octets signature = Signature("expired-ts");
  // Both times have 15 characters, so no length changes and the token still parses. What is
  // refused is its content, not its form.
  ReplaceLast(signature, GeneralizedTime("20210601000000Z"), GeneralizedTime("20210701000000Z"));
  EXPECT_EQ(Verify(signature), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
}

TEST_F(VerifySignedDataTest, UnreadableImprintStampsNothing) {
  // The imprint's algorithm is an identifier no digest has.
  const Octets sha256 = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
  // Only the last octet differs, so the identifier stays well formed and keeps its size.
  Octets unknown = sha256;
  unknown.back() = 0x7F;
  Octets signature = Signature("expired-ts");
  SignedDataFields before;
  ASSERT_EQ(Parsed(signature, before), results::kOk);
  // The same identifier also occurs earlier in the signature. Searching from the start of the
  // TSTInfo finds the imprint's own and leaves the others untouched.
  const std::size_t tstInfo = static_cast<std::size_t>(before.timestampToken.tstInfo.data() - signature.data());
  const auto at = std::search(signature.begin() + static_cast<std::ptrdiff_t>(tstInfo), signature.end(),
                              sha256.begin(), sha256.end());
  ASSERT_NE(at, signature.end());
  std::copy(unknown.begin(), unknown.end(), at);
  // Judged alone, the stamp's digests are an answer of 1, never a failure.
  VerificationParams2 params;
  VerificationResults2 results;
  VerificationData data(&params, &results);
  // The edited octets are parsed again, this time into data: this part of the test calls the
  // processor's step directly, without VerifySignedData to fill the fields.
  ASSERT_EQ(Parsed(signature, data.fields), results::kOk);
  EXPECT_EQ(data.fields.timestampToken.imprintHashType, hash_types::kNone);
  std::string tsa;
  testing::RunCommand("openssl x509 -outform DER -in '" + fixture_->Path("tsa.crt") + "'", &tsa);
  InternalData internal(data);
  // On the usual road the authority's certificate is looked up among those of the signature.
  // Called alone, the step needs it set beforehand.
  internal.certContextTimestamp = platform::CertCreateCertificateContext(
      platform::kX509AsnEncoding, reinterpret_cast<const std::uint8_t*>(tsa.data()), tsa.size());
  ASSERT_NE(internal.certContextTimestamp, nullptr);
  SignatureProcessor processor(&locator_);
  // The answer is read in three places: the result is kFalse, the status is a bad digest, and
  // decided says that the status stands as the verdict.
  EXPECT_EQ(processor.VerifyCounterSignatureMessageDigest(internal), results::kFalse) << Lines();
  EXPECT_EQ(internal.status, trust_codes::kBadDigest);
  EXPECT_TRUE(internal.decided);
  // And the whole signature: the signer's expiry stands.
  EXPECT_EQ(Verify(signature), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
  EXPECT_EQ(results_.signingTime, 0u);
}

// A signature by a fixture signer written part by part, with its own
// digest algorithms for the signer and for the content it names.
class BuiltSignature {
 public:
  // Keeps a reference only, so the fixture must outlive this object.
  explicit BuiltSignature(const testing::SigningFixture& fixture) : fixture_(fixture) {}

  // Builds from the inside out, because each part depends on the one before: the content, its
  // digest in the signed attributes, the signature over those, then the signer information and the
  // whole.
  Octets Make(const std::string& signerDigest, const std::string& contentDigest) const {
    namespace der = testing::der;
    const Octets leaf = Der("signer.crt"), intermediate = Der("intermediate.crt");
    // The two octets stand in for an image. No file is compared here, since VerifySignedData gets
    // the signature alone, so their digest only has to be well formed.
    const Octets spc = test::SpcContent(OidOf(contentDigest), Digest(contentDigest, {'p', 'e'}));
    asn1::Asn1Reader spcReader({spc.data(), spc.size()});
    ByteView spcContent;
    // The messageDigest covers the content octets without the outer tag and length, so those are
    // taken off before hashing.
    EXPECT_EQ(spcReader.GetContent(spcContent), results::kOk);
    const Octets attributes =
        der::Set({test::Attribute(oid::kContentType, {der::Oid(oid::kSpcIndirectDataContent)}),
                  test::Attribute(oid::kMessageDigest,
                                  {der::Octets(Digest(signerDigest, Octets(spcContent.begin(), spcContent.end())))})});
    test::SignerParts signer;
    signer.issuer_and_serial = IssuerAndSerial(leaf);
    signer.digest_algorithm = der::AlgId(OidOf(signerDigest));
    Octets implicit = attributes;
    // PKCS#7 signs the attributes as a plain SET but stores them under the tag [0]. Only the first
    // octet differs, so the signature below is made over `attributes` while `implicit` is what
    // gets stored.
    implicit[0] = 0xA0;  // [0] IMPLICIT SET OF
    signer.authenticated = implicit;
    signer.encrypted_digest = der::Octets(Sign(signerDigest, attributes));
    test::SignatureParts parts;
    parts.digest_algorithms = der::Set({der::AlgId(OidOf(signerDigest))});
    parts.content_info = test::SpcContentInfo(spc);
    // The signer and its intermediate are included. The root is not among them; it has to come
    // from the trust directory.
    parts.certificates = der::Ctx(0, {leaf, intermediate});
    parts.signer_infos = der::Set({signer.Encode()});
    return parts.Encode();
  }

 private:
  // A name other than md5 or sha1 is taken as sha256.
  static std::string_view OidOf(const std::string& digest) {
    return digest == "md5" ? oid::kMd5 : digest == "sha1" ? oid::kSha1 : oid::kSha256;
  }
  Octets Der(const std::string& certificate) const {
    std::string der;
    testing::RunCommand("openssl x509 -outform DER -in '" + fixture_.Path(certificate) + "'", &der);
    return Octets(der.begin(), der.end());
  }
  static Octets Digest(const std::string& digest, const Octets& bytes) {
    testing::TempDir dir;
    testing::WriteFileBytes(dir.Path("in"), bytes);
    std::string out;
    testing::RunCommand("openssl dgst -" + digest + " -r '" + dir.Path("in") + "'", &out);
    // With -r openssl prints the hex digits first, then a space and the file name, so the text is
    // cut at the first space.
    return testing::HexBytes(out.substr(0, out.find(' ')));
  }
  // The command hashes and signs in one step, so the octets go in unhashed.
  Octets Sign(const std::string& digest, const Octets& bytes) const {
    testing::TempDir dir;
    testing::WriteFileBytes(dir.Path("in"), bytes);
    std::string out;
    testing::RunCommand("openssl dgst -" + digest + " -sign '" + fixture_.Path("signer.key") + "' '" +
                            dir.Path("in") + "'",
                        &out);
    return Octets(out.begin(), out.end());
  }
  // SEQUENCE { issuer, serialNumber } of a DER certificate.
  static Octets IssuerAndSerial(const Octets& certificate) {
    asn1::Asn1Reader whole({certificate.data(), certificate.size()}), tbs, field;
    EXPECT_EQ(whole.GetChildren(tbs), results::kOk);
    // The walk relies on the certificate carrying an explicit version: the fields then come as
    // version, serialNumber, signature and issuer. Without it each step would land one field too
    // far.
    EXPECT_EQ(tbs.GetChildren(field), results::kOk);  // version
    EXPECT_EQ(field.Next(), results::kOk);
    const ByteView serial = field.element();
    EXPECT_EQ(field.Next(), results::kOk);  // signature
    EXPECT_EQ(field.Next(), results::kOk);
    const ByteView issuer = field.element();
    // The certificate has the serial before the issuer, the signer information wants the issuer
    // first, so the two change places. Whole elements are copied, tags and lengths included.
    return testing::der::Seq({Octets(issuer.begin(), issuer.end()), Octets(serial.begin(), serial.end())});
  }

  const testing::SigningFixture& fixture_;
};

// MD5 is tried in one place at a time, with SHA-256 in the other, so the traced text proves which
// of the two checks refused it. The rows for SHA-256 and SHA-1 show that a built signature passes
// when neither digest is MD5.
TEST_F(VerifySignedDataTest, Md5SignerOrContentDigestIsRefused) {
  struct Case {
    const char* signer;
    const char* content;
    result_t result;
    std::uint32_t flags;
    const char* traced;
  } cases[] = {
      {"sha256", "sha256", 0, 0x5, "message digest successfully verified"},
      {"md5", "sha256", 1, 0xa1, "digest algorithm MD5 of the signer is refused"},
      {"sha256", "md5", 1, 0xa1, "content digest MD5 is refused"},
      {"sha1", "sha1", 0, 0x5, "message digest successfully verified"},
  };
  const BuiltSignature built(*fixture_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signer) + " over " + c.content);
    EXPECT_EQ(Verify(built.Make(c.signer, c.content)), c.result) << Lines();
    EXPECT_EQ(results_.flags, c.flags);
    EXPECT_NE(Lines().find(c.traced), std::string::npos) << Lines();
  }
}

TEST_F(VerifySignedDataTest, SelfSignedTimestampDoesNotSaveAnExpiredSigner) {
  EXPECT_EQ(Verify(Signature("expired-selfts")), 1) << Lines();
  EXPECT_EQ(results_.flags, 0x11u);
}

TEST_F(VerifySignedDataTest, FlippedSignedAttributeByte) {
  // The SpcStatementType attribute's purpose changed from individual to
  // commercial code signing: the encrypted digest no longer matches.
  Octets signature = Signature("good");
  const Octets individual = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x15};
  Octets commercial = individual;
  commercial.back() = 0x16;
  // Both identifiers have the same size, so the signature still parses and only the check of the
  // encrypted digest can notice the change.
  ReplaceLast(signature, individual, commercial);
  EXPECT_EQ(Verify(signature), 1) << Lines();
  EXPECT_EQ(results_.flags, 0xa1u);
  EXPECT_NE(Lines().find("VerifyMessageDigest res = 1"), std::string::npos);
}

// Each row feeds a list of answers to one chain. {1, 3, 1} lifts "good" to 0xd, while a single 0
// in {3, 0, 3} brings it back to the 0x5 of the system's own checks. A 2 anywhere refuses it with
// 0x49.
TEST_F(VerifySignedDataTest, CustomAnswersCombine) {
  struct Case {
    std::vector<std::int32_t> answers;
    const char* signature;
    result_t result;
    std::uint32_t flags;
  } cases[] = {
      {{1, 3, 1}, "good", 0, 0xd},
      {{3, 0, 3}, "good", 0, 0x5},    // no decision: the system's checks
      {{0}, "foreign", 1, 0x41},     // a chain of one, without opinion
      {{3, 2, 3}, "good", 1, 0x49},
      {{1, 1, 1}, "foreign", 0, 0x5},  // the caller's policy replaces the system's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    // Made anew for each row, as the position in the answers counts the requests since the
    // verifier was created.
    ListVerifier verifier;
    verifier.answers = c.answers;
    EXPECT_EQ(Verify(Signature(c.signature), 0, &verifier), c.result) << Lines();
    EXPECT_EQ(results_.flags, c.flags);
    EXPECT_EQ(results_.timeToLive, 0u);  // no answer said one
  }
}

TEST_F(VerifySignedDataTest, CustomRequestsAndTimeToLive) {
  ListVerifier verifier;
  verifier.answers = {1};
  // One time for each of the three certificates. The 0 counts as "none given", so the result is
  // the smaller of 600 and 300, not 0.
  verifier.ttls = {0, 600, 300};
  ASSERT_EQ(Verify(Signature("good"), 0, &verifier), 0);
  ASSERT_EQ(verifier.requests.size(), 3u);
  EXPECT_EQ(verifier.requests[0].certType, 0u);
  EXPECT_EQ(verifier.requests[1].certType, 1u);
  EXPECT_EQ(verifier.requests[2].certType, 2u);
  EXPECT_EQ(verifier.requests[0].chainType, chain_type::Content);
  // The first request is for the signer itself; the later ones climb towards the root.
  EXPECT_EQ(verifier.serials[0], u"00 10");
  EXPECT_EQ(results_.timeToLive, 300u);
}

// The verifier's own code comes back unchanged, and the flags are set to 9 all the same, unlike a
// parse failure, which leaves them at 0.
TEST_F(VerifySignedDataTest, FailingVerifierGivesNineAndItsCode) {
  ListVerifier verifier;
  verifier.failure = ResultCode(0x80000063);
  EXPECT_EQ(Verify(Signature("good"), 0, &verifier), ResultCode(0x80000063));
  EXPECT_EQ(results_.flags, 9u);
}

TEST_F(VerifySignedDataTest, ExplicitlyTrustedExpiredSignerTakesTheFallBack) {
  ListVerifier verifier;
  // The one answer repeats, so each certificate of both chains is explicitly trusted.
  verifier.answers = {3};
  EXPECT_EQ(Verify(Signature("expired-ts"), 0, &verifier), 0) << Lines();
  EXPECT_EQ(results_.flags, 0xdu);
  EXPECT_EQ(results_.signingTime, kTsaTime);
  // Both chains were asked: the signer's and the authority's.
  bool timestampAsked = false;
  for (const auto& request : verifier.requests) timestampAsked |= request.chainType == chain_type::Timestamp;
  EXPECT_TRUE(timestampAsked);
  // Without a time-stamp the expiry stands.
  EXPECT_EQ(Verify(Signature("expired-nots"), 0, &verifier), 1);
  EXPECT_EQ(results_.flags, 0x11u);
}

// The offset of the first certificate of `signature`.
std::size_t FirstCertificate(const Octets& signature) {
  SignedDataFields fields;
  EXPECT_EQ(Parsed(signature, fields), results::kOk);
  // The view points into `signature`, so the difference of the two pointers is the offset. The
  // signature must hold at least one certificate.
  return static_cast<std::size_t>(fields.certificates.front().data() - signature.data());
}

TEST_F(VerifySignedDataTest, UnreadableCertificatesCountAsAbsent) {
  // An extra element among the certificates that no one reads as one.
  Octets signature = Signature("good");
  const std::size_t at = FirstCertificate(signature);
  // A SEQUENCE with just an INTEGER 0 in it: sound DER, so the list can still be walked, but not a
  // certificate.
  const Octets bogus = {0x30, 0x03, 0x02, 0x01, 0x00};
  // The first certificate begins where the content of the certificate list begins, so the list and
  // the elements around it grow by 5 octets. The lengths are corrected before the insertion moves
  // anything.
  AdjustEnclosingLengths(signature, 0, signature.size(), at, static_cast<std::ptrdiff_t>(bogus.size()));
  signature.insert(signature.begin() + static_cast<std::ptrdiff_t>(at), bogus.begin(), bogus.end());
  // The extra entry pushes the signer one place further; it is still found, because the unreadable
  // one keeps an index of its own.
  EXPECT_EQ(Verify(signature), 0) << Lines();
  EXPECT_EQ(results_.flags, 0x5u);
  // The signer's own certificate broken inside: no signer, not a failure.
  signature = Signature("good");
  std::string der;
  testing::RunCommand("openssl x509 -outform DER -in '" + fixture_->Path("signer.crt") + "'", &der);
  const Octets signerDer(der.begin(), der.end());
  const auto signer = std::search(signature.begin(), signature.end(), signerDer.begin(), signerDer.end());
  ASSERT_NE(signer, signature.end());
  // The certificate's own header takes four octets, a tag, 0x82 and two length octets, so index 4
  // is the first octet inside. Its length is untouched, so the signature around it still parses.
  signer[4] ^= 0x04;  // the TBSCertificate's tag
  EXPECT_EQ(Verify(signature), 1) << Lines();
  // The same flags as for a signer whose certificate is not there at all.
  EXPECT_EQ(results_.flags, 0xa1u);
}

TEST_F(VerifySignedDataTest, GarbageIsAParseFailure) {
  const Octets garbage = {0x30, 0x80, 0x01};
  // A parse failure is negative, unlike the 1 of an untrusted signature. The flags read 0 because
  // they are reset before the parse starts.
  EXPECT_LT(Verify(garbage), 0);
  EXPECT_EQ(results_.flags, 0u);
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
