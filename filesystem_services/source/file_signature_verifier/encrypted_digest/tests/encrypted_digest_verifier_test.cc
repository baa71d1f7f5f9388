/*
 * Checks the verification of RSA-encrypted digests in three ways: octet-exact DER building,
 * signatures read from a signing fixture, and blocks signed on the spot with the openssl command
 * line tool. Expected digests and keys come from that tool too, so the code under test does not
 * supply its own reference values. A test asserts the result code and often a trace line as well,
 * because many different causes end in the same verdict kFalse. The parsed fields are views into
 * the signature's octets, so a test keeps that buffer alive for as long as it uses them.
 */
#include "filesystem_services/source/file_signature_verifier/encrypted_digest/encrypted_digest_verifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/pkcs7/algorithm_ids.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/testing/der.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "platform/openssl/binding_testing.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::authenticode {
namespace {

namespace der = testing::der;
using testing::HexBytes;
using testing::Plain;
using testing::RunCommand;
using Octets = std::vector<std::uint8_t>;

constexpr char kSha256Oid[] = "2.16.840.1.101.3.4.2.1";

// `command` must succeed.
std::string Run(const std::string& command) {
  std::string out;
  // EXPECT rather than ASSERT, since a function that returns a value cannot hold an ASSERT; after
  // a failed command the test goes on with whatever was printed.
  EXPECT_EQ(RunCommand(command, &out), 0) << command;
  return out;
}

// The RSAPublicKey of a certificate of the fixture.
Octets PublicKeyOf(const std::string& certificate) {
  testing::TempDir dir;
  // The first command prints a SubjectPublicKeyInfo; the second strips it to the bare RSAPublicKey
  // that VerifyMessageDigest takes as certPublicKey. The exit status of a pipeline is that of its
  // last command.
  Run("openssl x509 -in '" + certificate + "' -noout -pubkey | openssl rsa -pubin " +
      "-RSAPublicKey_out -outform DER -out '" + dir.Path("key.der") + "' 2>/dev/null");
  return testing::ReadFileBytes(dir.Path("key.der"));
}

Octets Sha256(const Octets& bytes) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.Path("in"), bytes);
  const std::string out = Run("openssl dgst -sha256 -r '" + dir.Path("in") + "'");
  // With -r the digest comes first on the line and a space precedes the file name, so the hex ends
  // at the first space.
  return HexBytes(out.substr(0, out.find(' ')));
}

// `block` encrypted with the private key of `key` under PKCS #1 v1.5 type 1
// padding, as a signature is, whatever the block holds (pkeyutl takes up to
// 64 octets).
Octets RawSign(const std::string& key, const Octets& block) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.Path("block"), block);
  Run("openssl pkeyutl -sign -inkey '" + key + "' -pkeyopt rsa_padding_mode:pkcs1 -in '" +
      dir.Path("block") + "' -out '" + dir.Path("signature") + "'");
  return testing::ReadFileBytes(dir.Path("signature"));
}

// The leading :: is needed: inside this namespace plain `testing` finds the project's own helpers,
// not GoogleTest.
class EncryptedDigest : public ::testing::Test {
 protected:
  // The level must be equal, the text just contained. The search runs over the lines of the whole
  // test so far, so a match can stem from an earlier call.
  bool Traced(std::uint32_t level, const std::string& text) const {
    for (const auto& line : locator_.tracer.lines()) {
      if (line.level == level && line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Lines() const {
    std::string all;
    for (const auto& line : locator_.tracer.lines())
      all += std::to_string(line.level) + " " + line.text + "\n";
    return all;
  }

  // Must stay declared before verifier_, which is constructed from its address and takes the
  // tracer from it; members are initialized in order of declaration.
  zun::testing::TestLocator locator_;
  EncryptedDigestVerifier verifier_{&locator_};
};

// The lengths cover the DER length forms: up to 127 one octet holds the length, 200 needs 81 c8,
// and 300 (0x012c) needs 82 01 2c.
TEST(EncryptedDigestInputs, HashInputOfAttributesOrContent) {
  zun::testing::TestTracer tracer;
  struct Case {
    std::size_t attributes;
    const char* header;
  } const kCases[] = {{1, "31 01"}, {127, "31 7f"}, {200, "31 81 c8"}, {300, "31 82 01 2c"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.attributes);
    const Octets attributes(c.attributes, 0x5A);
    // Declared inside the loop so that it is empty on each round, as PrepareHashInput demands.
    Bytes input;
    ASSERT_EQ(PrepareHashInput(&tracer, Octets{1, 2, 3}, attributes, input), results::kOk);
    const Octets header = HexBytes(c.header);
    EXPECT_EQ(Plain(input), der::Cat({header, attributes}));
  }
  // Without attributes: the content and nothing else.
  Bytes input;
  ASSERT_EQ(PrepareHashInput(&tracer, Octets{1, 2, 3}, {}, input), results::kOk);
  EXPECT_EQ(Plain(input), (Octets{1, 2, 3}));
  EXPECT_NE(tracer.last().find("Using contentInfo for message digest calculation"),
            std::string::npos);
}

// The BIT STRING counts its unused-bits octet, the outer SEQUENCE the 15 octets of the algorithm
// as well. For a key of 10 octets that gives 11 (0b) and 2 + 11 + 15 = 28 (1c). Keys of 126 and
// 127 octets sit at the step from the short to the long length form: 127 is still 7f, 128 becomes
// 81 80.
TEST(EncryptedDigestInputs, WrappedPublicKeys) {
  const Octets algorithm = HexBytes("30 0d 06 09 2a 86 48 86 f7 0d 01 01 01 05 00");
  struct Case {
    std::size_t key;
    const char* outer;
    const char* bit_string;
  } const kCases[] = {{270, "30 82 01 22", "03 82 01 0f 00"},
                      {10, "30 1c", "03 0b 00"},
                      {126, "30 81 90", "03 7f 00"},
                      {127, "30 81 92", "03 81 80 00"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const Octets key(c.key, 0x77);
    Bytes wrapped;
    ASSERT_EQ(AddRsaAlgorithmIdToEncodedPublicKey(key, wrapped), results::kOk);
    EXPECT_EQ(Plain(wrapped), der::Cat({HexBytes(c.outer), algorithm, HexBytes(c.bit_string), key}));
  }
}

class RealSignatures : public EncryptedDigest {
 protected:
  // Tests built directly on EncryptedDigest run no openssl command, so the requirement is placed
  // here and not in the base fixture.
  void SetUp() override { ZUN_REQUIRE_SIGNING_TOOLS(); }
  // The fixture's signature `name`, read into `fields_`.
  void Read(const Octets& bytes) {
    // The reset also clears parseFlags, so the flags are set after it and before parsing. The
    // fields then point into `bytes`: pass a named buffer that outlives their use, not a
    // temporary.
    fields_ = SignedDataFields();
    fields_.parseFlags = parse_flags::kAll;
    ASSERT_EQ(AuthenticodeProcessor::ParseSignedData(bytes, nullptr, fields_, false), results::kOk);
  }
  // Passes both the content and the signed attributes; the verifier hashes the attributes when
  // there are any and the content otherwise.
  result_t VerifySigner(const Octets& key) {
    return verifier_.VerifyMessageDigest(
        fields_.encryptedDigestBinaryData, fields_.digestEncryptionAlgorithm, key,
        fields_.contentInfoData, fields_.authenticatedAttributesBinaryData,
        fields_.digestAlgorithmSignerInfo);
  }
  SignedDataFields fields_;
};

TEST_F(RealSignatures, SignersAndTimestampSignersVerify) {
  const auto& fixture = testing::GetSigningFixture();
  const Octets signer_key = PublicKeyOf(fixture.Path("signer.crt"));
  const Octets tsa_key = PublicKeyOf(fixture.Path("tsa.crt"));
  for (const char* name : {"pe32-sha1", "pe32-sha256-ts", "pe64-sha1-ts", "pe64-nested"}) {
    SCOPED_TRACE(name);
    const Octets bytes = fixture.Read(std::string(name) + ".p7");
    Read(bytes);
    EXPECT_EQ(VerifySigner(signer_key), results::kOk) << Lines();
    EXPECT_TRUE(Traced(600, "crypt\tmessage digest successfully verified"));
    // A signature without a counter signature ends its round here, so the wrong-key check below
    // runs for the timestamped ones.
    if (fields_.counterSignatureEncryptedDigestBinaryData.empty()) continue;
    // The content is left empty on purpose: a counter signature is checked over its own signed
    // attributes, which take precedence over the content.
    EXPECT_EQ(verifier_.VerifyMessageDigest(fields_.counterSignatureEncryptedDigestBinaryData,
                                            kRsaDigestEncryption, tsa_key, {},
                                            fields_.counterSignatureAuthenticatedAttributesBinaryData,
                                            fields_.counterSignatureDigestAlgorithmSignedData),
              results::kOk)
        << Lines();
    // The other key does not fit.
    EXPECT_EQ(VerifySigner(tsa_key), results::kFalse);
  }
}

TEST_F(RealSignatures, OneFlippedByteIsNotVerified) {
  const auto& fixture = testing::GetSigningFixture();
  const Octets key = PublicKeyOf(fixture.Path("signer.crt"));
  const Octets original = fixture.Read("pe64-sha256.p7");
  Read(original);
  // Establishes that the untouched signature verifies, so that the verdicts below can be put down
  // to the single changed octet.
  ASSERT_EQ(VerifySigner(key), results::kOk);
  // The last octet of the signed attributes (inside the messageDigest value).
  const auto attributes_end =
      static_cast<std::size_t>(fields_.authenticatedAttributesBinaryData.data() - original.data()) +
      fields_.authenticatedAttributesBinaryData.size();
  Octets flipped = original;
  // The encrypted digest is untouched and still decrypts to the old value, while the hash of the
  // attributes changes. The verdict therefore comes from the comparison, not from decryption.
  flipped[attributes_end - 1] ^= 0x01;
  Read(flipped);
  EXPECT_EQ(VerifySigner(key), results::kFalse);
  EXPECT_TRUE(Traced(600, "crypt\tdeclared message digest does not match with decrypted message "
                          "digest"));
  // A flipped octet of the encrypted digest breaks its padding.
  Octets broken = original;
  // Since the second Read the fields point into `flipped`, so the offset is taken from its start,
  // not from that of `original`. Both buffers have the same layout, which makes the offset good
  // for `broken`.
  broken[static_cast<std::size_t>(fields_.encryptedDigestBinaryData.data() - flipped.data()) + 7] ^= 0x40;
  Read(broken);
  EXPECT_EQ(VerifySigner(key), results::kFalse);
  // The number is 0x80000040, the failure of RsaPublicDecryptUsingPublicKey, printed as a signed
  // 32-bit value: -2147483648 + 64. VerifyMessageDigest turns that failure into the verdict 1.
  EXPECT_TRUE(Traced(600, "crypt\tfailed to decrypt encryptedDigest (res = -2147483584), consider "
                          "signature as invalid"));
  EXPECT_TRUE(Traced(300, "RSA_public_decrypt failed"));
}

// Blocks signed with a key whose public exponent is 3: the decrypted block is
// read as exactly a DER DigestInfo, or as exactly the digest.
TEST_F(RealSignatures, SmallExponentBlocks) {
  const auto& fixture = testing::GetSigningFixture();
  const std::string e3 = fixture.Path("e3.key");
  const Octets key = fixture.Read("e3.pub.der");
  const Octets content = {'s', 'i', 'g', 'n', 'e', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
  const Octets digest = Sha256(content);
  // der::Octets builds an OCTET STRING element, while plain Octets is the byte vector.
  const Octets digest_info = der::Seq({der::AlgId(kSha256Oid), der::Octets(digest)});
  struct Case {
    const char* name;
    Octets block;
    result_t verdict;
  };
  // The blocks stay within the 64 octets that RawSign can take: a SHA-256 DigestInfo with NULL
  // parameters has 51, and the 13 trailing octets bring it to exactly 64.
  const Case kCases[] = {
      {"the DigestInfo", digest_info, results::kOk},
      {"the DigestInfo without parameters",
       der::Seq({der::Seq({der::Oid(kSha256Oid)}), der::Octets(digest)}), results::kOk},
      {"the bare digest", digest, results::kOk},
      {"a DigestInfo with trailing octets", der::Cat({digest_info, Octets(13, 0xEE)}),
       results::kFalse},
      {"trailing octets inside the DigestInfo",
       der::Seq({der::AlgId(kSha256Oid), der::Octets(digest), der::Octets(Octets(10, 0xEE))}),
       results::kFalse},
      {"a wrong outer tag", der::Set({der::AlgId(kSha256Oid), der::Octets(digest)}),
       results::kFalse},
      {"a BIT STRING digest", der::Seq({der::AlgId(kSha256Oid), der::Tlv(0x03, digest)}),
       results::kFalse},
      {"garbage parameters",
       der::Seq({der::Seq({der::Oid(kSha256Oid), der::Octets(Octets(10, 0xEE))}),
                 der::Octets(digest)}),
       results::kFalse},
      {"another algorithm", der::Seq({der::AlgId("1.3.14.3.2.26"), der::Octets(Octets(20, 1))}),
       results::kFalse},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Octets signature = RawSign(e3, c.block);
    EXPECT_EQ(verifier_.VerifyMessageDigest(signature, kRsaDigestEncryption, key, content, {},
                                            hash_types::kSha256),
              c.verdict)
        << Lines();
  }
  // 2 is the declared SHA-256, 1 the SHA-1 named by the block of the last case.
  EXPECT_TRUE(Traced(600, "crypt\tdeclared digest algorithm id does not match with decrypted "
                          "digest algorithm id: 2 vs 1"));
  // The case of the bare digest gets its kOk by this route: its 32 octets are no DigestInfo and
  // are compared directly.
  EXPECT_TRUE(Traced(600, "consider decrypted digest as raw digest value"));
}

TEST_F(EncryptedDigest, FailuresOfTheDigest) {
  const Octets content = {1, 2, 3};
  // The key can be empty throughout this test, since each call fails before a key would be read.
  EXPECT_EQ(verifier_.VerifyMessageDigest(Octets(16, 1), kRsaDigestEncryption, {}, content, {}, 6),
            results::kUnspecified);
  EXPECT_TRUE(Traced(300, "crypt\tError: failed to convert hash type to hash clsid"));
  EXPECT_TRUE(Traced(300, "(HashTypeToHashClsid(hashType, hashCalculatorClsid)),"
                          "(ZUN_SUCCEEDED(_result)) failed: result = 0x8000004b"));
  // Content and attributes are both empty, so there is nothing to hash; the type itself is a known
  // one.
  EXPECT_EQ(verifier_.VerifyMessageDigest(Octets(16, 1), kRsaDigestEncryption, {}, {}, {},
                                          hash_types::kSha1),
            results::kInvalidArgument);
  EXPECT_TRUE(Traced(300, "crypt\tError: failed to add data to hash"));
  // Another encryption algorithm, after the digest has been computed.
  EXPECT_EQ(verifier_.VerifyMessageDigest(Octets(16, 1), 2, {}, content, {}, hash_types::kSha256),
            results::kNotSupported);
  // This line shows the order of steps: the digest is finished before the encryption algorithm is
  // looked at, so a hash failure would be reported first.
  EXPECT_TRUE(Traced(700, "crypt\tCalculateHash: successful"));
  EXPECT_TRUE(Traced(300, "crypt\tUnsupported digest encryption algorithm: 2"));
}

TEST_F(EncryptedDigest, KeysAndBlocksOpensslRefuses) {
  const Octets content = {1, 2, 3};
  // No key at all.
  EXPECT_EQ(verifier_.VerifyMessageDigest(Octets(256, 1), kRsaDigestEncryption, Octets(20, 0x30),
                                          content, {}, hash_types::kSha256),
            results::kFalse);
  // The checked expression is a bool, so the record shows its false as result = 0 and not as a
  // failure code.
  EXPECT_TRUE(Traced(300, "(!!publicKey),(bool) failed: result = 0, crypt\tError: failed to read "
                          "public key data"));
  EXPECT_TRUE(Traced(300, "crypt\tError: failed to decrypt block using provided private key"));
}

TEST_F(RealSignatures, WithoutItsOpensslFunctionsNoVerdictIsGiven) {
  const auto& fixture = testing::GetSigningFixture();
  const Octets key = PublicKeyOf(fixture.Path("signer.crt"));
  const Octets signature = fixture.Read("pe64-sha256.p7");  // the fields point into it
  Read(signature);
  openssl::testing::ScopedEmptyEntries seam;
  // The signature and key would verify otherwise. A missing function must surface as
  // kNotSupported, because the verdict 1 would call a good signature bad.
  seam.Empty(&openssl::CryptoFunctions::RSA_public_decrypt);
  EXPECT_EQ(VerifySigner(key), results::kNotSupported);
  EXPECT_TRUE(Traced(300, "OpenSSL lacks the functions of RSA public-key decryption"));
}

TEST_F(RealSignatures, ShortOrLongEncryptedDigests) {
  const Octets key = PublicKeyOf(testing::GetSigningFixture().Path("signer.crt"));
  const Octets content = {1, 2, 3};
  // Shorter than the modulus (OpenSSL still writes up to its size) and longer.
  for (const std::size_t size : {1u, 16u, 255u, 257u, 1024u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(verifier_.VerifyMessageDigest(Octets(size, 0x01), kRsaDigestEncryption, key, content,
                                            {}, hash_types::kSha256),
              results::kFalse);
  }
}

// The digests match in all four cases, so a verdict of 1 can come only from the strength rules. A
// 512-bit key has just enough room for the SHA-256 block: 51 octets plus the 11 of minimal padding
// make 62 of 64.
TEST(EncryptedDigestStrength, WeakKeysAndDigestsAreRefused) {
  ZUN_REQUIRE_SIGNING_TOOLS();
  // Genuine signatures (a DigestInfo signed with PKCS #1 v1.5) over the
  // content, without signed attributes.
  struct Case {
    int bits;
    const char* digest;
    const char* oid;
    result_t result;
    // Tells the two refusals apart, as both answer 1, and from an ordinary mismatch.
    const char* traced;
  } cases[] = {
      {512, "sha256", kSha256Oid, 1, "RSA key of 512 bits is refused"},
      {1024, "sha256", kSha256Oid, 0, "message digest successfully verified"},
      {1024, "md5", "1.2.840.113549.2.5", 1, "digest algorithm MD5 of the signer is refused"},
      {1024, "sha1", "1.3.14.3.2.26", 0, "message digest successfully verified"},
  };
  const Octets content = {'s', 'i', 'g', 'n', 'e', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + c.digest);
    testing::TempDir dir;
    // Qualified because a test body is a member of a class derived from GoogleTest's Test, whose
    // own Run would be found first.
    authenticode::Run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(c.bits) +
        " -out '" + dir.Path("key") + "' 2>/dev/null");
    authenticode::Run("openssl rsa -in '" + dir.Path("key") + "' -RSAPublicKey_out -outform DER -out '" +
        dir.Path("pub") + "' 2>/dev/null");
    testing::WriteFileBytes(dir.Path("content"), content);
    const std::string hex = authenticode::Run("openssl dgst -" + std::string(c.digest) + " -r '" + dir.Path("content") + "'");
    const Octets block = der::Seq({der::AlgId(c.oid), der::Octets(HexBytes(hex.substr(0, hex.find(' '))))});
    const Octets signature = RawSign(dir.Path("key"), block);
    std::uint32_t type = 0;
    // The declared type is derived from the same OID that the block names, so the algorithms
    // cannot disagree.
    ASSERT_EQ(ParseDigestHashAlgorithmString(c.oid, type), results::kOk);
    // A fresh locator for each case keeps the trace of one case from satisfying the next.
    zun::testing::TestLocator locator;
    EncryptedDigestVerifier verifier(&locator);
    EXPECT_EQ(verifier.VerifyMessageDigest(signature, kRsaDigestEncryption,
                                           testing::ReadFileBytes(dir.Path("pub")), content, {}, type),
              c.result);
    bool traced = false;
    for (const auto& line : locator.tracer.lines()) traced |= line.text.find(c.traced) != std::string::npos;
    EXPECT_TRUE(traced);
  }
}

}  // namespace
}  // namespace zun::filesystem_services::authenticode
